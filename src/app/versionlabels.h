// The five identity labels that the splash screen and the about box share: title, revision,
// part number, copyright and company name, filled from the version information.
#pragma once

#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

struct VersionLabels {
    QLabel* labelTitle = nullptr;
    QLabel* labelRevision = nullptr;
    QLabel* labelPartNumber = nullptr;
    QLabel* labelCopyright = nullptr;
    QLabel* labelCompanyName = nullptr;

    // Creates the labels as children of parent with their designer captions.
    static VersionLabels Create(QWidget* parent);
    // The load's texts: file description, "Revision x.yy.zz", PartNumberText, copyright and
    // company name. A label that is gone is skipped.
    void Fill() const;
};

// The picture of both windows: the program's emblem, drawn rather than loaded.
QPixmap VersionPicture(int size);
