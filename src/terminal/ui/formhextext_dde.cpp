// The terminal window's DDE bridge. As a source it serves the topic "EngTerminal" and its link
// word, takes execute commands (a link request, or text to transmit as if typed) and
// publishes the operator's lines in its item "labelDdeSrc" while its destination is linked
// to PortBench. As a destination (labelDdeDst) it follows a partner's item.
#include "terminal/ui/formhextext.h"

#include "link/linkhold.h"
#include "terminal/terminaltext.h"
#include "terminal/ui/terminalcontrols.h"

#include <QCheckBox>
#include <QLabel>

namespace {

constexpr const char* kSourceItem = "labelDdeSrc";
constexpr const char* kDestinationItem = "labelDdeDst";
constexpr const char* kPartnerApplication = "PortBench";

} // namespace

// ---- Destination link ------------------------------------------------------------------------

bool formHexText::SetDdeDstLink(const std::string& topic, const std::string& item)
{
    ddeDstLinkTopic = topic;
    ddeDstLinkItem = item;
    const std::size_t bar = topic.find('|');
    if (bar == std::string::npos)
        return false;
    // Names that are no DDE names never become socket names: the link just fails.
    if (!ddeDstLink.Connect(topic.substr(0, bar), topic.substr(bar + 1)))
        return false;
    ddeDstLink.onData = [this](const std::string& linkedItem, const std::string& value) {
        TerminalUi::Guarded([&] {
            // While the line is held for another window's job a partner's line is dropped,
            // not kept to be sent after it.
            if (ddeDstLinkMode != 0 && linkedItem == ddeDstLinkItem && !ComGen::PartnerRequestRefused(*this))
                SetDdeDstCaption(value);
        });
    };
    ddeDstLink.onAck = [this](Platform::Dde::Request request, bool accepted) {
        if (request == Platform::Dde::Request::Advise && !accepted) {
            ddeDstLink.Close(); // the partner has no such item: no link stands
            ddeDstLinkMode = 0;
        }
    };
    ddeDstLink.onClosed = [this] { ddeDstLinkMode = 0; };
    if (!ddeDstLink.Advise(item)) {
        ddeDstLink.Close();
        return false;
    }
    ddeDstLinkMode = 1;
    return true;
}

void formHexText::DropDdeDstLink()
{
    ddeDstLink.Close();
    ddeDstLinkMode = 0;
    ddeDstLinkTopic.clear();
    ddeDstLinkItem.clear();
}

void formHexText::SetDdeDstCaption(const std::string& caption)
{
    const QString text = TerminalUi::ToWidget(caption);
    if (labelDdeDst->text() == text)
        return;
    labelDdeDst->setText(text);
    labelDdeDst_Change();
}

void formHexText::labelDdeDst_Change()
{
    if (checkDdeEnable->isChecked())
        return;
    const std::string caption = TerminalUi::FromWidget(labelDdeDst->text());
    struct Key {
        const char* word;
        std::string* value;
    };
    for (const Key& key : {Key{"App=", &ddeApp}, Key{"Topic=", &ddeTopic}, Key{"Item=", &ddeItem}}) {
        if (auto value = TerminalText::DdeKeyValue(caption, key.word)) {
            *key.value = std::move(*value);
            LinkDdeDestination();
        }
    }
    if (ddeLinkMade) {
        ddeLinkMade = false;
        return;
    }
    textTxData->SetText(caption);
    SendTxData();
}

void formHexText::LinkDdeDestination()
{
    if (ddeDstLinkMode != 0 || ddeApp.empty() || ddeTopic.empty() || ddeItem.empty())
        return;
    if (!SetDdeDstLink(ddeApp + "|" + ddeTopic, ddeItem))
        ddeDstLinkMode = 0; // a partner that does not answer is let go without a word
    ddeLinkMade = true;
}

void formHexText::checkDdeEnable_Click()
{
    if (checkDdeEnable->isChecked()) {
        if (!SetDdeDstLink(std::string(kPartnerApplication) + "|" + TerminalDdeTopic, kSourceItem)) {
            ddeDstLinkMode = 0;
            return;
        }
        ddeDstLink.Execute("App=" + Platform::Dde::ApplicationName() + " Topic=" + DdeTopic()
                           + " Item=" + kSourceItem);
        return;
    }
    DropDdeDstLink();
    SetDdeDstCaption("");
}

void formHexText::SetDdeSource(const std::string& text)
{
    if (ddeDstLinkMode == 0)
        return;
    if (text == lastDdeSource) {
        labelDdeSrc->setText(QString());
        ddeSource.ItemChanged(kSourceItem, "");
    }
    lastDdeSource = text;
    labelDdeSrc->setText(TerminalUi::ToWidget(text));
    ddeSource.ItemChanged(kSourceItem, text);
}

// ---- Source events -----------------------------------------------------------------------------

void formHexText::Form_LinkExecute(const std::string& CmdStr, int& Cancel)
{
    SetDdeDstCaption(CmdStr);
    Cancel = 0;
}

void formHexText::Form_LinkClose()
{
    ddeApp.clear();
    ddeTopic.clear();
    ddeItem.clear();
    ddeLinkMade = false;
    DropDdeDstLink();
    // The partner's leaving sends its empty line as a line typed; while the line is held for
    // another window's job that act is the partner's, refused as its requests are (nothing
    // sent, nobody told): the caption is emptied without it.
    if (ComGen::PartnerRequestRefused(*this))
        labelDdeDst->clear();
    else
        SetDdeDstCaption("");
    checkDdeEnable->setChecked(false);
}

bool formHexText::DdeExecute(const std::string& command)
{
    // A line held for another window's job takes nothing of a partner: refused as busy.
    if (!loaded || ComGen::PartnerRequestRefused(*this))
        return false;
    int cancel = 0;
    TerminalUi::Guarded([&] { Form_LinkExecute(command, cancel); });
    return cancel == 0;
}

bool formHexText::DdePoke(const std::string& item, const std::string& data)
{
    if (!loaded)
        return false;
    if (item == kDestinationItem) {
        if (ComGen::PartnerRequestRefused(*this))
            return false; // the line is held for another window's job: refused as busy
        TerminalUi::Guarded([&] { SetDdeDstCaption(data); });
        return true;
    }
    if (item == kSourceItem) {
        labelDdeSrc->setText(TerminalUi::ToWidget(data));
        ddeSource.ItemChanged(kSourceItem, data);
        return true;
    }
    return false;
}

std::optional<std::string> formHexText::DdeItemValue(const std::string& item)
{
    if (item == kSourceItem)
        return TerminalUi::FromWidget(labelDdeSrc->text());
    return std::nullopt;
}

void formHexText::DdeConversationClosed()
{
    if (loaded)
        TerminalUi::Guarded([this] { Form_LinkClose(); });
}
