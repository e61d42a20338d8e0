/*
 * Picks one source of satellite names by precedence and never merges two; only a catalogue path
 * given explicitly can make it fail.
 */
#include "tools/decode/CatalogueNames.h"

#include "catalogue/SatelliteCatalogue.h"

namespace velmora {
namespace {

constexpr char kWorkingDirectoryCatalogue[] = "./satinfo.ini";

}  // namespace

std::optional<std::vector<std::string>> ResolveSatelliteNames(const DecodeOptions& options,
                                                              std::string& error) {
    if (!options.satelliteNames.empty()) {
        return options.satelliteNames;
    }
    std::vector<std::string> names;
    SatelliteCatalogue catalogue;
    if (options.cataloguePath) {
        if (catalogue.Bind(*options.cataloguePath) != 0) {
            error = "no catalogue file at '" + *options.cataloguePath + "'";
            return std::nullopt;
        }
    } else if (catalogue.Bind(kWorkingDirectoryCatalogue) != 0) {
        // A default catalogue that cannot be bound is no error: the caller gets an empty list, not
        // nullopt.
        return names;
    }
    catalogue.ListNames(names);
    return names;
}

}  // namespace velmora
