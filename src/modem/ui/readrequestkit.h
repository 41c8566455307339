// What the read-request windows (List Request, Version Request) share: labelRead above a
// centred row of buttonOK and buttonClose, and the centred messages shown in labelRead
// until the reply is there.
#pragma once

#include <string>

class QLabel;
class QPushButton;
class QWidget;

namespace ReadRequestKit {

struct Controls {
    QLabel* labelRead = nullptr;
    QPushButton* buttonOK = nullptr;
    QPushButton* buttonClose = nullptr;
};

// Creates the controls in window, labelRead at least minWidth x minHeight, and lays them out.
Controls Build(QWidget& window, int minWidth, int minHeight);

// A message centred at the top of labelRead.
void ShowCentred(QLabel& labelRead, const std::string& text);

} // namespace ReadRequestKit
