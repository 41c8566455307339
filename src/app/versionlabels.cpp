/*
 * Makes five text labels under a given parent, fills them from the version constants and the
 * application state, and paints an emblem in code. Create comes before Fill: in a struct that
 * Create did not make, the label pointers are null and Fill changes nothing.
 */
#include "app/versionlabels.h"

#include "app/appstate.h"
#include "app/versioninfo.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {

QLabel* MakeLabel(QWidget* parent, const char* objectName)
{
    auto* label = new QLabel(QString::fromLatin1(objectName), parent);
    label->setObjectName(QString::fromLatin1(objectName));
    // Plain text keeps Qt from reading a caption as rich text when it happens to hold markup
    // characters.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void SetText(QLabel* label, const std::string& text)
{
    if (label != nullptr)
        label->setText(QString::fromLatin1(text.c_str()));
}

} // namespace

VersionLabels VersionLabels::Create(QWidget* parent)
{
    VersionLabels labels;
    labels.labelTitle = MakeLabel(parent, "labelTitle");
    labels.labelRevision = MakeLabel(parent, "labelRevision");
    labels.labelPartNumber = MakeLabel(parent, "labelPartNumber");
    labels.labelCopyright = MakeLabel(parent, "labelCopyright");
    labels.labelCompanyName = MakeLabel(parent, "labelCompanyName");
    QFont title = labels.labelTitle->font();
    // The title scales with the inherited font: 10 points become 16.
    title.setPointSizeF(title.pointSizeF() * 1.6);
    title.setBold(true);
    labels.labelTitle->setFont(title);
    return labels;
}

void VersionLabels::Fill() const
{
    SetText(labelTitle, VersionInfo::FileDescription);
    SetText(labelRevision, VersionInfo::RevisionText());
    SetText(labelPartNumber, AppState::PartNumberText);
    SetText(labelCopyright, VersionInfo::LegalCopyright);
    SetText(labelCompanyName, VersionInfo::CompanyName);
}

QPixmap VersionPicture(int size)
{
    QPixmap picture(size, size);
    // A new pixmap's pixels are undefined, so it is cleared before anything is painted.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The measures below are fractions of s, so the drawing scales: at size 100 the box starts at
    // x 12, y 55 and is 76 by 30.
    const double s = size;
    // A modem box with an antenna and radio waves.
    painter.setPen(QPen(QColor(30, 60, 110), s / 24.0));
    painter.setBrush(QColor(70, 120, 190));
    painter.drawRoundedRect(QRectF(s * 0.12, s * 0.55, s * 0.76, s * 0.3), s * 0.05, s * 0.05);
    painter.drawLine(QPointF(s * 0.7, s * 0.55), QPointF(s * 0.7, s * 0.22));
    painter.setBrush(Qt::NoBrush);
    for (int i = 1; i <= 2; ++i) {
        const double r = s * 0.08 * i;
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: each arc
        // runs from 30 to 150 degrees, centred on the antenna's tip.
        painter.drawArc(QRectF(s * 0.7 - r, s * 0.22 - r, 2 * r, 2 * r), 30 * 16, 120 * 16);
    }
    painter.setBrush(QColor(120, 220, 120));
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i)
        painter.drawEllipse(QPointF(s * (0.24 + 0.1 * i), s * 0.7), s * 0.035, s * 0.035);
    return picture;
}
