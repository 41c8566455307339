#include "app/fontwarmup.h"

#include <QFontDatabase>
#include <QStringList>

#include <exception>
#include <system_error>

FontDatabaseWarmUp::FontDatabaseWarmUp()
{
    try {
        thread_ = std::thread([] {
            try {
                QFontDatabase::families();
            } catch (const std::exception&) {
                // Out of memory while listing: the main thread lists them again when needed.
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the fonts are listed when first needed.
    }
}

FontDatabaseWarmUp::~FontDatabaseWarmUp()
{
    if (thread_.joinable())
        thread_.join();
}
