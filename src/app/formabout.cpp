/*
 * Builds the modal about box and offers a hidden key combination that opens the radio
 * specifications editor over it. Key presses reach one handler by two routes, the event filter on
 * the OK button and the dialog's own key handler, and the handler reports a key as used by setting
 * its code to zero. Loading fills the version labels and sets a flag that closing checks, so that
 * unloading runs only for a loaded window.
 */
#include "app/formabout.h"

#include "app/versioninfo.h"
#include "foundation/ui/keys.h"
#include "params/ui/formradspecs.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

formAbout::formAbout(QWidget* parent) : ModalForm(parent)
{
    setObjectName("formAbout");
    setWindowTitle("About");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Frame1 = new QFrame(this);
    Frame1->setObjectName("Frame1");
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setFrameShadow(QFrame::Sunken);
    Image1 = new QLabel(Frame1);
    Image1->setObjectName("Image1");
    Image1->setPixmap(VersionPicture(64));
    labels = VersionLabels::Create(Frame1);

    buttonOK = new QPushButton("&OK", this);
    buttonOK->setObjectName("buttonOK");
    buttonOK->setToolTip("Close the About Box");
    buttonOK->setDefault(true);
    connect(buttonOK, &QPushButton::clicked, this, [this] { buttonOK_Click(); });

    auto* text = new QVBoxLayout;
    text->addWidget(labels.labelTitle);
    text->addWidget(labels.labelRevision);
    text->addWidget(labels.labelPartNumber);
    text->addSpacing(8);
    text->addWidget(labels.labelCopyright);
    text->addWidget(labels.labelCompanyName);
    auto* inner = new QHBoxLayout(Frame1);
    inner->addWidget(Image1, 0, Qt::AlignTop);
    inner->addSpacing(12);
    inner->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buttonOK);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(Frame1);
    outer->addLayout(buttons);

    // Key preview: the window sees the keys of its controls first.
    buttonOK->installEventFilter(this);

    // Held as a callable member, so the key handler tests that it is set before calling it.
    showRadSpecs = [] { formRadSpecs::ShowModal(nullptr); };
}

formAbout::~formAbout() = default;




void formAbout::Form_Load()
{
    setWindowTitle(QString::fromLatin1(VersionInfo::ProductName));
    labels.Fill();
    loaded = true;
}

void formAbout::Form_Unload()
{
    loaded = false;
}

void formAbout::Form_KeyDown(int& keyCode, int shift)
{
    const bool hiddenKey = keyCode == RadSpecsKeyCode || keyCode == RadSpecsLetter;
    if (hiddenKey && shift == RadSpecsShift && showRadSpecs) {
        // Cleared before the editor opens; both callers read the zero as a sign to stop the key
        // there.
        keyCode = 0;
        // The about box stays open beneath the editor.
        showRadSpecs();
    }
}

void formAbout::buttonOK_Click()
{
    done(QDialog::Accepted);
}

// The OK button, Escape and the window's close button all end here, since QDialog's accept and
// reject both call it. The flag keeps a second call from unloading twice.
void formAbout::done(int result)
{
    if (loaded)
        Form_Unload();
    QDialog::done(result);
}

bool formAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        int keyCode = KeyCodes::KeyCodeOf(*key);
        Form_KeyDown(keyCode, KeyCodes::ShiftStateOf(key->modifiers()));
        // The second test compares with the untouched event: a key whose code was zero from the
        // start was not used by the handler and must go on to the button.
        if (keyCode == 0 && KeyCodes::KeyCodeOf(*key) != 0)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void formAbout::keyPressEvent(QKeyEvent* event)
{
    // Keys that reached the button were previewed by the event filter already.
    if (focusWidget() != buttonOK) {
        // A key the button ignores travels up to this dialog. Previewing it again would run the
        // handler twice for one press, so only keys that bypassed the button are handled here.
        int keyCode = KeyCodes::KeyCodeOf(*event);
        Form_KeyDown(keyCode, KeyCodes::ShiftStateOf(event->modifiers()));
        if (keyCode == 0 && KeyCodes::KeyCodeOf(*event) != 0) {
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}
