#include "resources/StringEntry.h"

namespace velmora {
namespace {

// Sorted by id. Chinese first, then English.
constexpr StringEntry kEntries[] = {
    {3002, "错误", "error"},
    {3003, "提示信息", "Information"},
    {3004, "警告", "Warning"},
    {3005, "请首先打开串口！", "Please Open Comm first！"},
};

}  // namespace

std::span<const StringEntry> StringEntries() { return kEntries; }

}  // namespace velmora
