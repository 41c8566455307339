// The default DAC values (the record DacValues of tuning/dacvalues.h) taken from the default
// tune values of a radio specifications record, which holds the same 26 values in another
// order and under other names.
#pragma once

#include "radio/radspecs.h"
#include "tuning/dacvalues.h"

namespace TestConsole {

DacValuesRecord DacValuesFromDefaults(const RadSpecs& specs);

} // namespace TestConsole
