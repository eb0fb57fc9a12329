// The model descriptor: for every capability the texts, the equation and its
// formula trees, the conditions, outputs and worked example that the window
// shows, and the explanation templates filled from an answer.
#include "fields.h"
#include "kestro/data.h"
#include "kz/panic.h"

namespace kestro {

namespace {

using fields::Fault;
using fields::Field;
using fields::Read;
using kz::json::Value;

// The returned reader keeps a reference to `out`, so the string must outlive it. The readers made
// here go straight into the field list of a read_record call and are used within that call.
std::function<Read(const Value&)> text_into(std::string& out) {
    return [&out](const Value& x) { return fields::read_string(x, out); };
}

// A style is an integer from 0 to 255, written without sign, fraction or exponent.
Read read_style(const Value& v, std::uint8_t& out) {
    // The type is tested first because the checks below work on the number's text, not on a
    // converted value.
    if (!v.is_number()) return fields::invalid_type(v, "u8");
    const std::string& text = v.number_text();
    // Starting from "not empty" makes an empty text fail too. One character other than 0 to 9
    // turns the flag off for good, so "-1", "1.0" and "1e2" are refused even where their value
    // would be a whole number.
    bool digits = !text.empty();
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    // The order matters: std::stoi runs only on one to three digits, so it can neither throw nor
    // overflow. "255" passes, "256" fails by its value and "1000" by its length.
    if (!digits || text.size() > 3 || std::stoi(text) > 255)
        return Fault{"invalid value: " + text + ", expected u8", {}};
    out = static_cast<std::uint8_t>(std::stoi(text));
    return std::nullopt;
}

// A run is written as the pair [text, style]. The length is tested before either item is taken by
// position, and a fault names the item it came from: a bad style gets the path "[1]".
Read read_run(const Value& v, EqRun& run) {
    if (!v.is_array()) return fields::invalid_type(v, "a tuple of 2 elements");
    if (v.items().size() != 2)
        return Fault{"invalid length " + std::to_string(v.items().size()) + ", expected a tuple of 2 elements", {}};
    if (Read fault = fields::read_string(v.items()[0], run.text)) return fields::nested(*fault, fields::item_step(0));
    if (Read fault = read_style(v.items()[1], run.style)) return fields::nested(*fault, fields::item_step(1));
    return std::nullopt;
}

// None of the three texts is required, so an empty object gives an output whose fields keep their
// initial values; a null is still a fault, because read_string takes strings only.
Read read_output(const Value& v, Output& out) {
    return fields::read_record(v, "struct Output",
                               {
                                   Field{"symbol", false, text_into(out.symbol)},
                                   Field{"meaning", false, text_into(out.meaning)},
                                   Field{"unit", false, text_into(out.unit)},
                               });
}

// Reads a map from symbol to a pair of texts. It walks the members itself instead of using
// read_record, because the symbols are data and not a fixed set of names.
Read read_example(const Value& v, CapData& cap) {
    if (!v.is_object()) return fields::invalid_type(v, "a map");
    cap.example.clear();
    for (const auto& [symbol, pair] : v.members()) {
        std::string texts[2];
        if (!pair.is_array())
            return fields::nested(fields::invalid_type(pair, "a tuple of 2 elements"), fields::member_step(symbol));
        if (pair.items().size() != 2)
            return fields::nested(
                Fault{"invalid length " + std::to_string(pair.items().size()) + ", expected a tuple of 2 elements", {}},
                fields::member_step(symbol));
        for (std::size_t i = 0; i < 2; ++i)
            if (Read fault = fields::read_string(pair.items()[i], texts[i]))
                return fields::nested(fields::nested(*fault, fields::item_step(i)), fields::member_step(symbol));
        // A repeated symbol replaces the earlier pair, unlike a repeated record field, which
        // read_record reports as a fault.
        cap.example.insert_or_assign(symbol, std::pair{std::move(texts[0]), std::move(texts[1])});
    }
    return std::nullopt;
}

// `name` alone is required. A member that is absent leaves its field untouched, so the caller
// should pass a fresh CapData, as read_map does.
Read read_cap(const Value& v, CapData& cap) {
    return fields::read_record(
        v, "struct CapData",
        {
            Field{"name", true, text_into(cap.name)},
            Field{"kind", false, text_into(cap.kind)},
            Field{"purpose", false, text_into(cap.purpose)},
            Field{"eq", false,
                  [&](const Value& x) {
                      cap.eq.clear();
                      // Each run is appended empty and then filled in place. The reference from
                      // emplace_back stays valid because read_run finishes before the next run is
                      // appended. On a fault the unfinished run stays at the end of the list.
                      return fields::read_items(
                          x, [&](const Value& item) { return read_run(item, cap.eq.emplace_back()); });
                  }},
            Field{"math", false,
                  [&](const Value& x) -> Read {
                      // A null resets the field and so reads like an absent member. Any other
                      // value is kept whole, with no check here that it is a well-formed formula
                      // tree.
                      if (x.is_null()) {
                          cap.math.reset();
                      } else {
                          cap.math = x;
                      }
                      return std::nullopt;
                  }},
            Field{"conditions", false,
                  [&](const Value& x) {
                      cap.conditions.clear();
                      // The items are kept as raw JSON values of any type, so code that uses them
                      // must test the type itself. The item reader has no fault to give; only a
                      // value that is not an array fails.
                      return fields::read_items(x, [&](const Value& item) -> Read {
                          cap.conditions.push_back(item);
                          return std::nullopt;
                      });
                  }},
            Field{"cond_math", false,
                  [&](const Value& x) {
                      cap.cond_math.clear();
                      return fields::read_items(x, [&](const Value& item) -> Read {
                          // A null item becomes an empty entry instead of being skipped, which
                          // keeps the positions: [null, x] gives two entries, with x still at
                          // index 1.
                          if (item.is_null()) {
                              cap.cond_math.emplace_back();
                          } else {
                              cap.cond_math.emplace_back(item);
                          }
                          return std::nullopt;
                      });
                  }},
            Field{"outputs", false,
                  [&](const Value& x) {
                      cap.outputs.clear();
                      return fields::read_items(
                          x, [&](const Value& item) { return read_output(item, cap.outputs.emplace_back()); });
                  }},
            Field{"question", false, text_into(cap.question)},
            Field{"target", false, [&](const Value& x) { return fields::read_optional_string(x, cap.target); }},
            Field{"example", false, [&](const Value& x) { return read_example(x, cap); }},
        });
}

// Both texts may be absent or null, with the same result in a fresh entry, so `{}` is a valid
// explanation.
Read read_explain(const Value& v, Explain& e) {
    return fields::read_record(
        v, "struct Explain",
        {
            Field{"short", false, [&](const Value& x) { return fields::read_optional_string(x, e.short_text); }},
            Field{"standard", false, [&](const Value& x) { return fields::read_optional_string(x, e.standard_text); }},
        });
}

// Reads every member of a map with `read`; a later member of the same key
// replaces the earlier one.
template <class T, class F>
Read read_map(const Value& v, TextMap<T>& out, F read) {
    if (!v.is_object()) return fields::invalid_type(v, "a map");
    out.clear();
    for (const auto& [key, item] : v.members()) {
        // A new entry for every member means that a repeated key replaces the whole earlier entry;
        // no field of the first one shows through in the second.
        T entry;
        // The key goes in front of the path built so far. For a bad style in the third run of
        // capability ctrl_x the path grows from "[1]" to "[2][1]", ".eq[2][1]" and
        // ".ctrl_x.eq[2][1]", and the outer record then adds ".caps".
        if (Read fault = read(item, entry)) return fields::nested(std::move(*fault), fields::member_step(key));
        out.insert_or_assign(key, std::move(entry));
    }
    return std::nullopt;
}

}  // namespace

// Gives either a complete descriptor or one error text, which comes from the JSON parser or from
// the first reading fault. Formula trees and conditions are taken over without a look at their
// structure.
kz::Result<ModelDescriptor, std::string> read_model_descriptor(std::string_view text) {
    kz::json::ParseResult parsed = kz::json::parse(text);
    if (!parsed.ok()) return parsed.error().text();
    ModelDescriptor d;
    Read fault = fields::read_record(
        parsed.value(), "struct ModelDescriptor",
        {
            Field{"id", true, text_into(d.id)},
            Field{"dist", false, text_into(d.dist)},
            Field{"display", true, text_into(d.display)},
            Field{"version", false, text_into(d.version)},
            Field{"caps", true, [&](const Value& x) { return read_map(x, d.caps, read_cap); }},
            Field{"explain", false, [&](const Value& x) { return read_map(x, d.explain, read_explain); }},
        });
    // The partly filled descriptor is dropped on a fault, so the fields that the readers had
    // already written never reach the caller.
    if (fault) return fault->text();
    return d;
}

// Parses the descriptor text anew on each call, so a caller that needs the result often should
// keep it.
ModelDescriptor load_model_descriptor(std::size_t position) {
    std::span<const NativeModel> table = native_models();
    // Indexing a span does not check the range, so this test has to come first. A position equal
    // to the table's size is already outside.
    if (position >= table.size()) kz::panic("a model descriptor position outside the native model table");
    auto read = read_model_descriptor(table[position].descriptor);
    // A descriptor that does not read leaves the window without capability
    // data; the error is not reported.
    if (!read.ok()) return ModelDescriptor{};
    return std::move(read).value();
}

}  // namespace kestro
