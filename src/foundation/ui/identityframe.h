// The main window's identity frame "frameVersion": the fixed captions "Firmware:",
// "Serial No:", "Board Rev:" and "Short ID:" with the labels that General::ShowModemIdentity
// writes (labelVersion, labelSerNum, labelBoardRev, labelShortID and the two-line
// labelTableInfo). They start empty.
#pragma once

#include "foundation/ui/windowservices.h"

#include <QFrame>

class QLabel;

class IdentityFrame : public QFrame {
    Q_OBJECT

public:
    explicit IdentityFrame(QWidget* parent = nullptr);

    // The five labels, for General::RegisterIdentityLabels.
    General::IdentityLabels Labels() const;

private:
    QLabel* labelVersion_ = nullptr;
    QLabel* labelShortID_ = nullptr;
    QLabel* labelSerNum_ = nullptr;
    QLabel* labelBoardRev_ = nullptr;
    QLabel* labelTableInfo_ = nullptr;
};
