// The short-ID entry field of the windows that program a modem's short ID.
#pragma once

class TextNum;
struct ModemParmImage;

namespace GlobalX {

// Sets the field's maximum and length for the image's modem: 1023 and 4 characters where
// the modem takes wide short IDs, otherwise 254 and 3.
void SetupShortIdEntry(TextNum& field, const ModemParmImage& image);

} // namespace GlobalX
