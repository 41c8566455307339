// The firmware programming job's states and stages, and the kinds of flash image.
#pragma once

#include <cstdint>
#include <optional>

// Where the programming job stands (the window's job state).
enum class FlashJobState : std::int32_t {
    Idle = 0,
    ReadingParms = 1,
    ParmsRead = 2,
    WaitPowerOff = 3,
    WaitPowerOn = 4,
    BootRequest = 5,
    AwaitBanner = 6,
    StatsRequest = 7,
    AwaitStartStats = 8,
    Formatting = 9,
    WritingSectors = 10,
    AwaitEndStats = 11,
    RunPending = 12,
    RunSent = 13,
    AwaitRestart = 14,
    DefaultsJob = 15,
    DefaultsDone = 16,
    RestoreJob = 17,
    RestoreDone = 18,
    VerifyRead = 19,
    VerifyDone = 20,
    ErasePending = 21,
    AwaitEraseReply = 22,
    // The restore stopped because its unit went away: waiting for the unit to come back
    // before the restore is offered again.
    AwaitUnitBack = 23,
};

// The stage of a programming job. Stages 2 to 5, 9 and 10 talk to the bootloader.
enum class FlashStage : std::int32_t {
    None = 0,
    StageReadParms = 1,
    StageBootCode = 2,
    StageBootUpgrade = 3,
    StageFirmware = 4,
    StageChanTable = 5,
    StageFactoryDefaults = 6,
    StageRestoreParms = 7,
    StageVerifyParms = 8,
    StageEraseParms = 9,
    StageBootVersion = 10,
};

// An image written into flash. The values equal the stages that program them; a boot-code
// upgrade image is handled exactly like boot code.
enum class FlashImageKind : std::int32_t {
    BootCode = 2,
    BootUpgrade = 3,
    Firmware = 4,
    ChanTable = 5,
};

// The image kind a flashing stage programs; none for a stage that writes no image.
constexpr std::optional<FlashImageKind> ImageKindOfStage(FlashStage stage)
{
    switch (stage) {
    case FlashStage::StageBootCode: return FlashImageKind::BootCode;
    case FlashStage::StageBootUpgrade: return FlashImageKind::BootUpgrade;
    case FlashStage::StageFirmware: return FlashImageKind::Firmware;
    case FlashStage::StageChanTable: return FlashImageKind::ChanTable;
    default: return std::nullopt;
    }
}

// True for the two boot-code kinds.
constexpr bool IsBootKind(FlashImageKind kind)
{
    return kind == FlashImageKind::BootCode || kind == FlashImageKind::BootUpgrade;
}
