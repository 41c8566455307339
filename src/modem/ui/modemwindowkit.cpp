/*
 * Converts program text for Qt widgets and builds named buttons and timers. Each is a Qt child of
 * the window passed in, which deletes it.
 */
#include "modem/ui/modemwindowkit.h"

#include "foundation/ui/toolwindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace ModemWindowKit {

QString ToWidgetText(const std::string& text)
{
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a CR only when an LF follows: "A\r\nB" becomes "A\nB", while a lone CR or one at
        // the very end is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        lines += text[i];
    }
    return QString::fromLatin1(lines.data(), static_cast<qsizetype>(lines.size()));
}

void SetCaption(QLabel& label, const std::string& text)
{
    label.setText(ToWidgetText(text));
}

QPushButton* MakeButton(QWidget& parent, const char* objectName, const char* caption)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), &parent);
    button->setObjectName(QString::fromLatin1(objectName));
    return button;
}

QTimer* MakeTimer(ToolWindow& window, const char* objectName, int intervalMs)
{
    auto* timer = new QTimer(&window);
    timer->setObjectName(QString::fromLatin1(objectName));
    timer->setInterval(intervalMs);
    window.RegisterTimer(timer);
    return timer;
}

} // namespace ModemWindowKit
