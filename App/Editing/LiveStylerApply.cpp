// Restyling a region: choose the top-level blocks whose lines meet it, reset them to the base
// attributes and hand them to the styling walk.

#include <algorithm>
#include <tuple>
#include <vector>

#include "App/Editing/LiveStyle.hpp"
#include "App/Editing/LiveStyler.hpp"
#include "App/Editing/Walker.hpp"

namespace tolva {

namespace {

// Gives `to` the runs of one key that `from` has within `range`, unless they are already
// the same there.
template <class Key>
void copyRuns(const AttributedText& from, AttributedText& to, const Key& key, TextRange range) {
    const auto wanted = from.runs(key, range);
    const auto present = to.runs(key, range);
    const bool same = std::equal(
        wanted.begin(), wanted.end(), present.begin(), present.end(),
        [](const auto& a, const auto& b) { return a.range == b.range && a.value == b.value; });
    if (same) return;
    for (const auto& run : wanted) {
        if (run.value) {
            to.add(key, *run.value, run.range);
        } else {
            to.remove(key, run.range);
        }
    }
}

}  // namespace

void LiveStyler::apply(AttributedText& storage, const Parsed& parsed, TextRange region,
                       const LiveStyle& style) {
    const std::size_t length = storage.length();
    if (length > plainLimit || parsed.plain) {
        storage.setAttributes(style.base(), TextRange{0, length});
        return;
    }
    const TextRange clamped = storage.clamp(region);
    TextRange r = storage.lineRange(clamped);

    bool withFrontMatter = false;
    if (parsed.frontMatter &&
        (parsed.frontMatter->overlap(r) >= 1 || parsed.frontMatter->location == r.location)) {
        withFrontMatter = true;
        r = r.united(*parsed.frontMatter);
    }

    // Grow the range to whole blocks until no further block's lines meet it. An empty range
    // takes in the block whose lines start where it stands. The range is always whole lines,
    // so a block that ends before it or starts after it cannot meet it, and its lines need
    // not be found.
    std::vector<bool> chosen(parsed.topLevel.size(), false);
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < parsed.topLevel.size(); ++i) {
            const TextRange block = parsed.topLevel[i].range;
            if (chosen[i] || block.end() < r.location || block.location > r.end()) continue;
            const TextRange lines = storage.lineRange(block);
            if (lines.overlap(r) > 0 || (r.length == 0 && lines.location == r.location)) {
                chosen[i] = true;
                r = r.united(lines);
                grew = true;
            }
        }
    }

    // The blocks are styled on a copy that starts from the base attributes everywhere, and
    // only the keys whose runs within the range come out different are written back. Every
    // attribute the walk adds lies within the range, so the storage ends exactly as if it had
    // been reset and walked in place; but a keystroke that leaves a block's shape alone costs
    // no edits of the storage's long run lists.
    AttributedText scratch(storage.string(), style.base());
    Walker walker(scratch, parsed.map, style);
    if (withFrontMatter) walker.frontMatter(*parsed.frontMatter);
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        if (chosen[i]) walker.visit(parsed.topLevel[i].node, 0);
    }
    std::apply([&](const auto&... keys) { (copyRuns(scratch, storage, keys, r), ...); }, key::all);
}

}  // namespace tolva
