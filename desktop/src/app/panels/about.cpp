// The About window's content: the program's name and version, what the
// embedded index holds, the keys, the renderer and the data folder.
#include <charconv>

#include "ctrl/lib.h"
#include "kestro/app/crash.h"
#include "kestro/app/page_text.h"
#include "kestro/app/panels.h"
#include "kestro/app/renderer.h"
#include "kestro/app/state.h"
#include "kestro/app/theme.h"
#include "kestro/app/widgets.h"
#include "kestro/data.h"

namespace kestro {

namespace {

// Draws the About content from top to bottom in one pass and reports whether its Close button was
// pressed. The text helpers set a colour or font around a single piece of text, and the number
// helpers turn counts into the sentence about the index. Nothing is kept between calls, so the
// name, counts, renderer and folder are looked up each time the content is drawn.
constexpr float kWidth = 460;

std::string plain_number(std::uint64_t count) {
    // The largest 64-bit count has 20 digits, so the conversion always fits; it writes no
    // terminating zero, hence the string is built up to the returned end.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), count).ptr;
    return std::string(digits, end);
}

void line(ImU32 color, const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(color));
    // Unformatted output keeps a percent sign, as in a folder path, from being read as a format.
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
}

void heading(ImU32 color, const char* text) {
    TextFont font(FontFamily::bold, 11.5f);
    section_label(color, text);
}

// A space of 8 points on top of the spacing between items; it also gives the
// content its width.
void space() { ImGui::Dummy(ImVec2(kWidth, 0)); }

}  // namespace

std::string with_thousands(std::uint64_t count) {
    const std::string digits = plain_number(count);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: 1234567 gets
        // one before the 2 and the 5. The test on i keeps 123456 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Only a single model gets its topics and version named. Several are summed, and an empty index
// reads "0 models, 0 capabilities."
std::string about_count_sentence(const std::vector<IndexModel>& index) {
    if (index.size() == 1) {
        const IndexModel& model = index.front();
        return with_thousands(capability_count(model)) + " capabilities in " + plain_number(model.topics.size()) +
               " topics (model version " + model.version + ").";
    }
    std::uint64_t capabilities = 0;
    for (const IndexModel& model : index) capabilities += capability_count(model);
    return plain_number(index.size()) + " models, " + with_thousands(capabilities) + " capabilities.";
}

bool about_window(DesktopApp& app, const Palette& p) {
    const float left = ImGui::GetCursorPosX();
    // The wrap position is measured in window coordinates, so it starts from the cursor's x.
    ImGui::PushTextWrapPos(left + kWidth);
    {
        TextFont font(FontFamily::bold, 24);
        line(p.accent, app_name());
    }
    {
        TextFont font(FontFamily::proportional, 14.5f);
        line(p.text_weak, std::string("Version ") + ctrl::kModelVersion);
        space();
        line(p.text, about_count_sentence(load_index()));
        line(p.text, "Everything is computed on this computer. The app makes no network connection.");
        space();
    }
    heading(p.text_faint, "Keyboard");
    {
        TextFont font(FontFamily::proportional, 12.5f);
        line(p.text_weak,
             "Enter ask \u00b7 Shift+Enter new line \u00b7 \u2191 \u2193 earlier questions \u00b7 Ctrl+K search "
             "\u00b7 Ctrl+L ask box \u00b7 Ctrl+Enter compute \u00b7 Esc close");
    }
    {
        TextFont font(FontFamily::proportional, 14.5f);
        space();
    }
    heading(p.text_faint, "This computer");
    // Held until the end rather than returned at the button, so that the wrap position is popped
    // on every path.
    bool close = false;
    {
        TextFont font(FontFamily::proportional, 12.5f);
        line(p.text_weak, "Drawn with " + std::string(display_name(current_renderer())) + " (" +
                              std::string(short_name(app.renderer)) + ").");
        line(p.text_weak,
             "Crash reports and the log: " +
                 (app_data_folder().empty() ? std::string("none (no private data folder)") : app_data_folder()));
        space();
        close = outline_button(p.line, p.text_weak, "Close");
    }
    ImGui::PopTextWrapPos();
    return close;
}

}  // namespace kestro
