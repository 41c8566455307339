/*
 * Moves the tune points of a RadSpecs between memory and an INI file. Load and save share one
 * walker that picks the section and point name, while each has its own list of eight key suffixes;
 * the two lists must stay identical, or a saved value would not be found on the next load. Fields
 * outside BandTable are not stored here.
 */
#include "params/radspecsfile.h"

#include "foundation/general.h"
#include "params/inifields.h"
#include "radio/radionames.h"

#include <array>
#include <string_view>

namespace DidararIVSpecial {
namespace {

constexpr std::string_view kFileName = "radspecs.cfg";

// Walks the 720 keys in file order: deck type, range, point, then the eight values.
template <typename Specs, typename Visit>
void ForEachPoint(Specs& specs, Visit&& visit)
{
    // Specs may be const or not, so the same loops hand the saver read-only points and the loader
    // writable ones.
    for (int d = 0; d < DeckTypeCount; ++d) {
        for (int r = 0; r < RangeCount; ++r) {
            const std::string section =
                RangeName(static_cast<std::int16_t>(d), static_cast<std::int16_t>(r));
            for (int p = 0; p < TunePointCount; ++p) {
                auto& point = specs.BandTable[static_cast<std::size_t>(d)][static_cast<std::size_t>(r)]
                                             [static_cast<std::size_t>(p)];
                visit(section, PointName(static_cast<std::int16_t>(p)), point);
            }
        }
    }
}

} // namespace

std::string RadSpecsFileName()
{
    return General::GetPathPart(kFileName) + "/" + std::string(kFileName);
}

bool LoadRadSpecsFile(RadSpecs& specs, const std::string& fileName)
{
    // Tested before the walk, so a missing file returns false with specs untouched. A true result
    // means only that the file existed; it doesn't tell whether keys were found.
    if (!ParamFiles::FileExists(fileName))
        return false;
    const ParamFiles::IniReader r(fileName);
    ForEachPoint(specs, [&](const std::string& section, const std::string& name, RadSpecsPoint& p) {
        // The suffix is joined directly to the name, so a separator between them has to come from
        // PointName.
        r.Mhz(section, name + "Rx Frequency", p.RxFreq);
        r.Mhz(section, name + "Tx Frequency", p.TxFreq);
        r.Read(section, name + "Rx CN", p.RxCN);
        r.Read(section, name + "Rx FC 8", p.RxFC8);
        r.Read(section, name + "Rx FC 5", p.RxFC5);
        r.Read(section, name + "Tx CN", p.TxCN);
        r.Read(section, name + "Tx FC 8", p.TxFC8);
        r.Read(section, name + "Tx FC 5", p.TxFC5);
    });
    return true;
}

bool SaveRadSpecsFile(const std::string& fileName, const RadSpecs& specs)
{
    ParamFiles::IniWriter w(fileName);
    ForEachPoint(specs, [&](const std::string& section, const std::string& name, const RadSpecsPoint& p) {
        w.Mhz(section, name + "Rx Frequency", p.RxFreq);
        w.Mhz(section, name + "Tx Frequency", p.TxFreq);
        w.Integer(section, name + "Rx CN", p.RxCN);
        w.Integer(section, name + "Rx FC 8", p.RxFC8);
        w.Integer(section, name + "Rx FC 5", p.RxFC5);
        w.Integer(section, name + "Tx CN", p.TxCN);
        w.Integer(section, name + "Tx FC 8", p.TxFC8);
        w.Integer(section, name + "Tx FC 5", p.TxFC5);
    });
    // Single writes are not checked; the writer is asked once, after the walk, whether it
    // succeeded.
    if (!w.Ok()) {
        ParamFiles::ReportWriteFailure(fileName);
        return false;
    }
    return true;
}

// Works on WorkingRadSpecs and leaves DefaultRadSpecs alone. InitRadioData must make its copy
// first, as the copy would overwrite loaded values.
bool LoadRadSpecs(const std::string& fileName) { return LoadRadSpecsFile(WorkingRadSpecs, fileName); }

// Writes each point of the working record, including those still at their built-in values.
bool SaveRadSpecs(const std::string& fileName) { return SaveRadSpecsFile(fileName, WorkingRadSpecs); }

} // namespace DidararIVSpecial
