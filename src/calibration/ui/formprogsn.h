// "Program Serial Number": writes a modem's serial number and short ID in production. It
// reads the modem's serial number and short ID, lets the operator change them (the serial
// number in decimal or in its letter form), builds "INITZORUVUR " with its CRC-protected
// block and, on Init, asks the modem on the cable for its banner, sends it the command and,
// on acceptance, resets the station and waits for the restart. The banner names the unit the
// number goes into as it is just then: its answers are taken from the short ID it names, and
// the sets windows hold of the serial number it names take the new one. A check box drives
// the Primary link's DTR output for a line test.
//
// A command window on the frame of tuning/ui/commandwindowframe.h, opened from the
// Production Test menu ("Pro&gram SN").
#pragma once

#include "tuning/ui/commandwindowframe.h"

#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TextNum;

enum ProgSnStep : std::int32_t {
    SnStepIdle = 0,
    SnStepReadParms = 1,
    SnStepParmsRead = 2,
    SnStepInit = 3,          // ":Ok" to "INITZORUVUR "
    SnStepDsrLow = 4,        // the modem is gone
    SnStepDsrHigh = 5,       // the modem is back; ticks before the parameters are read again
    SnStepResetAck = 6,      // the reset's ACK (or "250 OK" on the Zova port)
    SnStepResetRestart = 7,  // the restart frame
    SnStepResetEnq = 8,      // the ENQ that ends the restart
    SnStepInitBanner = 9,    // the banner of the unit about to be programmed (Init)
};

class formProgSN final : public CommandWindowFrame {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Program Serial Number";

    formProgSN();
    ~formProgSN() override;

    // Controls.
    TextNum* textDecimalID = nullptr;
    TextNum* textQspAlphaID = nullptr;
    TextNum* textShortID = nullptr;
    QLineEdit* textInitStr = nullptr;
    QPushButton* buttonInitZoruvur = nullptr;
    QPushButton* buttonClose = nullptr;
    QCheckBox* checkTest = nullptr;
    QLabel* labelProgram = nullptr;
    QLabel* labelHelp = nullptr;

    // Members.
    std::string initCommand;
    // The serial number and short ID initCommand writes.
    std::uint32_t initSerial = 0;
    std::int16_t initShortId = 0;
    std::int16_t resetWaitLimit = 0;

    // Events.
    void Form_KeyDown(int& keyCode, int shift) override;
    void buttonInitZoruvur_Click();
    void buttonClose_Click();
    void checkTest_Click();
    void textDecimalID_Change();
    void textQspAlphaID_Change();
    void textShortID_Change();
    void RxQspData(std::int16_t rxQspIndex) override;
    void RxDsrChange(bool& dsrFlag) override;
    void LinkDeviceChanged(bool present) override;
    bool Form_Unload() override;
    // From the banner request before the command to the end of the reset after it: the
    // program's quit waits for its end.
    std::string UnitWriteJob() const override;

    // Builds initCommand from the fields; false when the short ID was refused.
    bool BuildInitCommand();

    // Said at once, after the unit's naming, at the read that finds another Modem on the cable
    // (or one the serial numbers cannot tell from the Modem read before, after a line event)
    // while the fields hold a serial number or short ID the operator typed and did not program.
    static std::string TypedNotKeptTail(const std::string& serial, const std::string& shortId);

private:
    void OwnLoad() override;
    void ActivateNextStep() override;
    void TakeParms() override;
    void RunPendingRequests() override;
    void ResponseTimeout() override;

    static void SendBannerRequest();
    void SendReset();
    void GiveUp(const char* message);
    // The banner before the command: the unit is addressed as it answered, and the command
    // goes out.
    void BannerReply(const QspRxEntry& entry);
    // A step that may have left the job (its end, a line event, a read, the unload): a quit
    // that waits for the job goes on when no job is under way now.
    void TellJobEnded() const;

    // The unit as its banner named it just before the command went out, and the link's
    // counts then: the unit that accepts the command is that one only when no line event
    // came between.
    ModemIdentity bannerUnit_;
    LinkEventCounts bannerAt_;
    // The texts the window last put into the serial number and short ID fields from a unit's
    // set (or programmed into the unit): a field holding anything else holds the operator's
    // typing, which a read of the same unit leaves in place (TakeParms).
    std::string shownSerial_;
    std::string shownShortId_;
    // Init's command was acknowledged: the fields that hold what it wrote hold the unit's
    // values now.
    void NoteProgrammed();
};
