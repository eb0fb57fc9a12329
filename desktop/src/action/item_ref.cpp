// Item references (a figure, a reading) as a text line or a step object
// writes them.
#include <string>
#include <string_view>

#include "kestro/action.h"
#include "kestro/action/text.h"

namespace kestro {

kz::Result<ItemRef, std::string> parse_item_ref(std::string_view text) {
    const std::string_view t = action_text::trim(text);
    if (t.empty()) return std::string("give a number (from 1) or words of a title");
    if (const std::optional<std::uint64_t> n = action_text::read_whole(t)) {
        if (*n == 0) return std::string("numbers count from 1");
        return ItemRef::number(*n);
    }
    return ItemRef::words(std::string(t));
}

kz::Result<ItemRef, std::string> item_ref_from_json(const kz::json::Value& object) {
    for (const char* key : {"index", "number"}) {
        const kz::json::Value* v = object.find(key);
        if (v == nullptr) continue;
        if (v->is_number()) {
            // A JSON number is never signed with "+", so digits alone are a
            // whole number; a fraction, an exponent or a minus is not.
            const std::optional<std::uint64_t> n = action_text::read_whole(v->number_text());
            if (n && *n >= 1) return ItemRef::number(*n);
        }
        return "\"" + std::string(key) + "\" is a whole number from 1";
    }
    if (const std::optional<std::string> text = first_text(object, {"title", "name", "text"})) {
        return parse_item_ref(*text);
    }
    return std::string("give \"index\" (from 1) or \"title\"");
}

}  // namespace kestro
