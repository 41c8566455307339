// The "Port Settings" window: the configured settings of both link objects on a Primary and
// a Secondary page (serial port or the modem's IP or Zova port over TCP, framing, DTR,
// transmit mode, host and port) and, for both together, an Advanced page. The window edits
// copies: nothing reaches a link before OK, which writes both pages into both links and
// reopens the links that were in use; while a window runs a job over a link that the pages
// lead elsewhere, OK is refused and the pages stay as the operator left them. One global
// instance, shown modeless.
#pragma once

#include "foundation/ui/toolwindow.h"
#include "terminal/portsettings.h"

#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TerminalTextBox;
class TextNum;
class classComm;

class formPortSettings final : public ToolWindow {
    Q_OBJECT

public:
    formPortSettings();

    // The controls of one link's page; object names carry "Primary" or "Secondary".
    struct LinkPageControls {
        QGroupBox* frameComPort = nullptr;    // framePrimaryComPort
        QGroupBox* framePortSelect = nullptr; // framePrimaryPortSelect
        QRadioButton* optionUseComPort = nullptr;
        QRadioButton* optionTcpUseIpPort = nullptr;
        QRadioButton* optionTcpUseZovaPort = nullptr;
        TerminalTextBox* textTcpRemoteHost = nullptr;
        TextNum* textTcpRemotePort = nullptr;
        QComboBox* comboPortNum = nullptr;
        QComboBox* comboBaudRate = nullptr;
        QComboBox* comboDataBits = nullptr;
        QComboBox* comboParity = nullptr;
        QComboBox* comboStopBits = nullptr;
        QComboBox* comboDtrEnable = nullptr;
        QComboBox* comboTxMode = nullptr;
        QLabel* labelNote = nullptr;
        std::array<QLabel*, 9> labelGeneral{}; // labelGeneralPrimary(0..8)

        // The seven lists, in the order the swap takes them.
        std::array<QComboBox*, 7> Lists() const;
    };

    // ---- Controls ----------------------------------------------------------------------------
    QTabWidget* tabPortSettings = nullptr;
    LinkPageControls primary;
    LinkPageControls secondary;
    QGroupBox* frameAdvancedSettings = nullptr;
    QCheckBox* checkIgnoreDCD = nullptr;
    TextNum* textDcdTimeout = nullptr;
    TextNum* textCtsTimeout = nullptr;
    TextNum* textSyncChar = nullptr;
    TextNum* textEscChar = nullptr;
    TextNum* textIpResponseInterval = nullptr;
    QComboBox* comboQspBaudrate = nullptr;
    QPushButton* buttonSwap = nullptr;
    QPushButton* buttonOK = nullptr;
    QPushButton* buttonCancel = nullptr;

    // ---- Events and public methods --------------------------------------------------------------
    void Form_Load() override;
    bool Form_Unload() override;
    void buttonOK_Click();
    void buttonCancel_Click();
    void buttonSwap_Click();
    void tabPortSettings_Click();
    void checkIgnoreDCD_Click();
    void textPrimaryTcpRemotePort_Change();
    void textSecondaryTcpRemotePort_Change();
    // Reloads the window from the link objects (after the main window's swap).
    void UpdateChanges();

    // The remembered TCP remote ports of the two pages.
    std::int32_t PrimaryRemotePort() const { return primaryRemotePort; }
    std::int32_t SecondaryRemotePort() const { return secondaryRemotePort; }

    // What a page holds now, as OK would write it (fields without a valid entry keep the
    // link's present value; a page without a Com port gives port 0).
    PortSettings::LinkPage ReadPage(const LinkPageControls& page, const classComm& link,
                                    std::int32_t rememberedPort) const;
    PortSettings::AdvancedPage ReadAdvanced(const classComm& link) const;

    // The largest network response time the field offers (seconds): what the link holds.
    static constexpr double MaxResponseSeconds = 32.76;

private:
    void BuildControls();
    void BuildLinkPage(QWidget* tab, LinkPageControls& page, const char* linkWord, const char* frameCaption,
                       const char* note);
    void BuildAdvancedPage(QWidget* tab);
    void ResetControls();
    void LoadSettings();
    void LoadLinkPage(LinkPageControls& page, const classComm& link, std::int32_t& rememberedPort);
    void EnableTabPage();
    void EnablePrimaryFields();
    void EnableSecondaryFields();
    void EnableLinkFields(LinkPageControls& page, std::int32_t rememberedPort);
    void SelectPortOption(LinkPageControls& page, bool useIpPort, bool useZovaPort);

    std::int32_t primaryRemotePort = 23;
    std::int32_t secondaryRemotePort = 23;
};
