// The diagnostics decoders and reply parsers on any text: a report that is not taken leaves
// the record cleared (its last time stamp kept), a taken one stays within its ranges, and every level
// parser gives a value of its documented range.
#include "fuzz_support.h"

#include "diagnostics/diagdecoders.h"
#include "diagnostics/memoryreply.h"
#include "diagnostics/replyparsers.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    const std::uint8_t which = in.Byte();
    const std::string text = in.Rest();
    const AlarmLimitSet limits = Diagnostics::DefaultAlarmLimits();
    constexpr double kStamp = 45000.5;

    switch (which % 4) {
    case 0: {
        RemoteStatus status;
        status.UnitId = 1234;
        const RemoteStatus before = status;
        if (!Diagnostics::ParseRemoteStatusLine(status, text))
            FUZZ_CHECK(status == before);
        break;
    }
    case 1:
    case 2: {
        OnlineDiagRecord record;
        record.UnitId = 99;
        record.Good = 7;
        record.TimeStamp = 1.0;
        const bool binary = which % 4 == 1;
        const bool taken = binary ? Diagnostics::DecodeBinaryDiagnostics(record, text, kStamp, limits)
                                  : Diagnostics::ParseOnlineDiagnostics(record, text, kStamp, limits);
        if (!taken) {
            // Cleared, the time stamp of the last report kept.
            OnlineDiagRecord cleared;
            cleared.TimeStamp = 1.0;
            FUZZ_CHECK(record == cleared);
        } else {
            FUZZ_CHECK(record.TimeStamp == kStamp);
            FUZZ_CHECK(record.UnitId >= 0 && record.UnitId <= 1023);
            FUZZ_CHECK((record.AlarmFlags & 0xF100u) == 0);
        }
        if (binary) {
            // Exactly eight bytes, or eight followed by a CR (a byte 13 among them is data);
            // anything else counts up to its first CR.
            const std::size_t cr = text.find('\r');
            const bool framed = text.size() == 8 || (text.size() > 8 && text[8] == '\r');
            FUZZ_CHECK(taken == (framed || (cr == std::string::npos ? text.size() : cr) == 8));
        }
        break;
    }
    default: {
        const std::int16_t raw = Diagnostics::ParseRawRssiReply(text);
        FUZZ_CHECK(raw == -1 || (raw >= 0 && raw <= 255));
        const std::int16_t temperature = Diagnostics::ParseRawTemperatureReply(text);
        FUZZ_CHECK(temperature == -1000 || (temperature >= 0 && temperature <= 255));
        const std::int16_t forward = Diagnostics::ParseRawForwardPowerReply(text);
        FUZZ_CHECK(forward == -1 || (forward >= 0 && forward <= 255));
        Diagnostics::ParseRssiReply(text);
        const float power = Diagnostics::ParsePowerReply(text);
        const float peak = Diagnostics::ParsePeakReply(text);
        FUZZ_CHECK(!std::isnan(power) && !std::isnan(peak));
        std::int32_t address = -7;
        const std::int16_t value = Diagnostics::ParseMemoryReadReply(address, text);
        FUZZ_CHECK(value >= 0 && value <= 255);
        FUZZ_CHECK(address == -7 || (address >= 0 && address <= 65535));
        break;
    }
    }
    return 0;
}
