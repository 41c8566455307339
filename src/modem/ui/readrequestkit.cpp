/*
 * Builds the label and two buttons of a read-request window and shows centred messages in the
 * label; connecting the buttons is left to the caller.
 */
#include "modem/ui/readrequestkit.h"

#include "modem/ui/modemwindowkit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ReadRequestKit {

Controls Build(QWidget& window, int minWidth, int minHeight)
{
    Controls controls;
    controls.labelRead = new QLabel(&window);
    controls.labelRead->setObjectName("labelRead");
    controls.labelRead->setMinimumSize(minWidth, minHeight);
    controls.buttonOK = ModemWindowKit::MakeButton(window, "buttonOK", "&OK");
    controls.buttonClose = ModemWindowKit::MakeButton(window, "buttonClose", "&Close");

    auto* buttons = new QHBoxLayout;
    // The stretches at both ends keep the pair of buttons centred as the window widens.
    buttons->addStretch();
    buttons->addWidget(controls.buttonOK);
    buttons->addWidget(controls.buttonClose);
    buttons->addStretch();
    // Becomes the window's own layout, so the window must not have one already.
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(controls.labelRead);
    layout->addLayout(buttons);
    return controls;
}

void ShowCentred(QLabel& labelRead, const std::string& text)
{
    ModemWindowKit::SetCaption(labelRead, text);
    labelRead.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

} // namespace ReadRequestKit
