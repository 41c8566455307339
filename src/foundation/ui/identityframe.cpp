/*
 * Builds a grid of fixed captions and empty value labels, and hands the value labels out through
 * Labels so that other code can fill them. The constructor creates all of them as children of the
 * frame, which therefore owns and deletes them; whoever takes the labels must not delete them.
 */
#include "foundation/ui/identityframe.h"

#include <QGridLayout>
#include <QLabel>

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption)
{
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

IdentityFrame::IdentityFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frameVersion"));
    setFrameShape(QFrame::NoFrame);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(0);

    labelVersion_ = MakeLabel(this, "labelVersion", "");
    labelSerNum_ = MakeLabel(this, "labelSerNum", "");
    labelShortID_ = MakeLabel(this, "labelShortID", "");
    labelBoardRev_ = MakeLabel(this, "labelBoardRev", "");
    labelTableInfo_ = MakeLabel(this, "labelTableInfo", "");
    // The minimum widths hold the columns open while the labels are still empty.
    labelVersion_->setMinimumWidth(180);
    labelSerNum_->setMinimumWidth(110);

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    layout->addWidget(MakeLabel(this, "labelFirmwareCaption", "Firmware:"), 0, 0, right);
    layout->addWidget(labelVersion_, 0, 1);
    layout->addWidget(MakeLabel(this, "labelSerNumCaption", "Serial No:"), 0, 2, right);
    layout->addWidget(labelSerNum_, 0, 3);
    layout->addWidget(MakeLabel(this, "labelShortIDCaption", "Short ID:"), 1, 0, right);
    layout->addWidget(labelShortID_, 1, 1);
    layout->addWidget(MakeLabel(this, "labelBoardRevCaption", "Board Rev:"), 1, 2, right);
    layout->addWidget(labelBoardRev_, 1, 3);
    // Spans both rows of column 4, which gives room for its two lines.
    layout->addWidget(labelTableInfo_, 0, 4, 2, 1);
    // Column 5 holds no widget and takes all spare width, so the labels stay together at the left.
    layout->setColumnStretch(5, 1);
}

General::IdentityLabels IdentityFrame::Labels() const
{
    General::IdentityLabels labels;
    labels.labelVersion = labelVersion_;
    labels.labelShortID = labelShortID_;
    labels.labelSerNum = labelSerNum_;
    labels.labelBoardRev = labelBoardRev_;
    labels.labelTableInfo = labelTableInfo_;
    return labels;
}
