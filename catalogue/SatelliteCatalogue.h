#pragma once

#include <string>
#include <vector>

namespace velmora {

// The logical content of one satellite: its section name and the five keys. A key missing from
// the file reads as empty text.
struct SatelliteRecord {
    std::string name;
    std::string satpstn;  // orbital position, "E105.50"
    std::string hpol;     // beacon frequencies in MHz, "1000.000"
    std::string vpol;
    std::string lpol;
    std::string rpol;
};

// Accessor of a satinfo.ini file. It holds no copy of the data: every operation reads or rewrites
// the file as it is at that moment. Texts are UTF-8; the file is GBK.
class SatelliteCatalogue {
public:
    // 0 when a file exists at `path` (the accessor now uses it); 1 when none exists (the path in
    // use stays as it was, empty at first).
    int Bind(const std::string& path);

    // Replaces `names` with the section names in file order; returns their number.
    int ListNames(std::vector<std::string>& names);

    // The value of `key` in section `name`; empty text when either is missing.
    std::string ReadValue(const std::string& name, const std::string& key);

    // 0 written; 1 not written because `create` is false and the key is absent; otherwise an
    // error code (an errno value, or one of the kRefused codes below) and the file is unchanged.
    int WriteValue(const std::string& name, const std::string& key, const std::string& value,
                   bool create);

    // 0 done (also when there is no such section); otherwise an errno value.
    int DeleteSatellite(const std::string& name);

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace velmora
