/*
 * Turns the text of a pointer script into timed events for a run. LoadInputScript reads the whole
 * file and hands it to ParseInputScript, which goes through it line by line, carrying the number
 * of the last "stage" header along, so the order of the lines decides which stage an event belongs
 * to. The first bad line ends the parse with an error and no script. Schedule leaves the parsed
 * script unchanged, so it can be called again with another base frame or stage.
 */
#include "InputScript.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "rt/data/Text.h"
#include "rt/ui/ScriptedInput.h"

namespace app {
namespace {

// A billion frames is over six months of play: anything larger is a typing slip.
constexpr uint64_t kMaxFrame = 1'000'000'000;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The next word of `rest`, which loses it.
std::string_view NextWord(std::string_view& rest) {
  rest = Trim(rest);
  size_t end = 0;
  while (end < rest.size() && !IsSpace(rest[end])) ++end;
  std::string_view word = rest.substr(0, end);
  rest = Trim(rest.substr(end));
  return word;
}

// The whole text must be digits: "12x" stops at the x and is refused. `out` can be changed even
// when this returns false, as with "0" and a minimum of 1.
bool ParseWhole(std::string_view text, uint64_t min, uint64_t& out) {
  if (text.empty() || text[0] == '+' || text[0] == '-') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= min && out <= kMaxFrame;
}

}  // namespace

void InputScript::Schedule(rt::ScriptedInput& into, uint64_t base, int stage) const {
  for (const Line& line : lines) {
    if (line.stage != 0 && line.stage != stage) continue;
    // Frame 1 with base 600 falls on frame 601.
    uint64_t at = base + line.frame;
    switch (line.kind) {
      case Line::Kind::Down:
        into.Add(at, {rt::PointerEvent::Kind::Down, line.position});
        break;
      case Line::Kind::Up:
        into.Add(at, {rt::PointerEvent::Kind::Up, line.position});
        break;
      case Line::Kind::Hold:
        into.Add(at, {rt::PointerEvent::Kind::Down, line.position});
        // One line becomes two events: frame 5 held for 10 presses at 5 and releases at 15, both
        // at the same point.
        into.Add(at + line.holdFrames, {rt::PointerEvent::Kind::Up, line.position});
        break;
      case Line::Kind::Click:
        into.Click(at, line.path);
        break;
    }
  }
}

InputScriptResult ParseInputScript(std::string_view text, std::string_view fileName) {
  InputScript script;
  int lineNo = 0;
  int stage = 0;
  // Takes lineNo by reference, so the message names the line being read when it is called.
  auto fail = [&](const std::string& why) {
    return InputScriptResult{std::nullopt, std::string(fileName) + ":" + std::to_string(lineNo) + ": " + why};
  };

  while (!text.empty()) {
    size_t nl = text.find('\n');
    // Without a newline `nl` is npos and substr takes all that is left, so a last line with no
    // line end still counts.
    std::string_view raw = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++lineNo;
    if (auto hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
    std::string_view rest = Trim(raw);
    if (rest.empty()) continue;

    std::string_view first = NextWord(rest);
    if (first == "stage") {
      uint64_t n = 0;
      std::string_view number = NextWord(rest);
      // Since 0 is refused, no header leads back to "every stage": lines meant for all stages
      // stand above the first header.
      if (!ParseWhole(number, 1, n) || n > static_cast<uint64_t>(INT32_MAX) || !rest.empty())
        return fail("\"stage\" needs one stage number, 1 or more");
      stage = static_cast<int>(n);
      if (script.firstStageLine == 0) script.firstStageLine = lineNo;
      continue;
    }

    InputScript::Line line;
    line.stage = stage;
    line.lineNo = lineNo;
    if (!ParseWhole(first, 1, line.frame))
      return fail("a line starts with a frame number from 1 to 1000000000, or \"stage N\"; not \"" +
                  std::string(first) + "\"");
    std::string_view action = NextWord(rest);
    if (action == "click") {
      line.kind = InputScript::Line::Kind::Click;
      if (rest.empty()) return fail("\"click\" needs the object path of a widget");
      // The rest of the line is the path, so it may hold spaces inside, but not a '#', which was
      // cut off above.
      line.path = std::string(rest);
      script.lines.push_back(std::move(line));
      continue;
    }
    if (action == "down") {
      line.kind = InputScript::Line::Kind::Down;
    } else if (action == "up") {
      line.kind = InputScript::Line::Kind::Up;
    } else if (action == "hold") {
      line.kind = InputScript::Line::Kind::Hold;
      // The frame count comes before the position: "30 hold 10 540 960".
      if (!ParseWhole(NextWord(rest), 1, line.holdFrames)) return fail("\"hold\" needs a number of frames, 1 or more");
    } else if (action.empty()) {
      return fail("the frame needs an action: down, up, hold or click");
    } else {
      return fail("unknown action \"" + std::string(action) + "\" (down, up, hold, click)");
    }
    // Without a position the line keeps the default point of Line.
    if (!rest.empty()) {
      std::string_view x = NextWord(rest), y = NextWord(rest);
      if (!rest.empty() || !rt::Parse::TryFloat(x, line.position.x) || !rt::Parse::TryFloat(y, line.position.y))
        return fail("a press takes at most a position: two numbers X Y in canvas units");
    }
    script.lines.push_back(std::move(line));
  }
  return {std::move(script), {}};
}

InputScriptResult LoadInputScript(const std::filesystem::path& file) {
  std::error_code ec;
  // Checked before opening, because on Linux a folder can be opened for reading and fail only when
  // read.
  if (std::filesystem::is_directory(file, ec))
    return {std::nullopt, "cannot read the input file " + file.string() + ": it is a folder"};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {std::nullopt, "cannot read the input file " + file.string() + ": " + std::strerror(errno)};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return {std::nullopt, "cannot read the input file " + file.string()};
  return ParseInputScript(text.str(), file.string());
}

}  // namespace app
