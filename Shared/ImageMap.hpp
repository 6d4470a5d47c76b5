#pragma once

#include <functional>
#include <map>
#include <string>

namespace tolva {

// From an image source text, exactly as written in the Markdown or in a src attribute, to the
// complete data: URI of the loaded image. A source without an entry shows as a placeholder.
using ImageMap = std::map<std::string, std::string, std::less<>>;

}  // namespace tolva
