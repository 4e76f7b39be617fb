/*
 * Renders a board's node display as JSON and as an HTML page, then checks the fields, the escaping
 * and the colours of the result. The JSON field test and the HTML test share one board, which a
 * helper builds from files in memory by reading its configuration and then passing over its nodes.
 * The tests of the value table and of the empty board skip those files and work on a RunState
 * directly. JSON is parsed back before its fields are compared, while HTML is searched as text.
 */
#include "web/web_status.h"

#include <gtest/gtest.h>

#include "nodes/board.h"
#include "support/board_bytes.h"
#include "support/json_reader.h"
#include "support/memory_file_system.h"

namespace nodalyx {
namespace {

using namespace testing;

/// A board seen from no node: Ann visible, the hidden user, nobody, and a caller whose name
/// holds markup, quotes and code page 437 letters.
RunState webBoard() {
    MemoryFileSystem fs;
    fs.addFile("C:\\WHO.CFG",
               crlfLines({"BOARDNAM=Harbour & \"Light\" <BBS>", "WORKPATH=C:\\SF", "NUMNODES=4",
                          "OPERMODE=c", "HIDENUMB=2", "MESSAG03=Back at 6", "TITCLR01=1;37",
                          "TITCLR02=1;33", "TXTCLR01=0;36", "BORDRCLR=0;34", "NODPAT01=C:\\SF\\N1",
                          "NODPAT04=C:\\SF\\N4"}));
    // Records stand in node order and hold a user's index from 0, with -1 for nobody. HIDENUMB
    // counts from 1, so its 2 is index 1, the caller on node 2.
    fs.addFile("C:\\SF\\SFWHOSON.DAT", whosOnlineRecord(0, 'D') + whosOnlineRecord(1, 'T') +
                                           whosOnlineRecord(-1) + whosOnlineRecord(2, 'x'));
    fs.addFile("C:\\SF\\SFUSERS.DAT",
               userRecord("Ann Example", "Lakeside, ON", 20, 41) +
                   userRecord("Hidden Sysop", "Nowhere", 255, 5) +
                   userRecord("<script>x</script>&\"M\x81l\\", "Tab\there", 10, 0));
    // The second line supplies the speed column. Only nodes 1 and 4 have a NODPAT path, so only
    // they get such a file.
    fs.addFile("C:\\SF\\N1\\DOOR.SYS", crlfLines({"COM1:", "28800"}));
    fs.addFile("C:\\SF\\N4\\DOOR.SYS", crlfLines({"COM1:", "9600"}));
    RunState state;
    // The configuration has to come first: it puts into the state the paths and node count that
    // the pass over the nodes depends on.
    readBoardConfiguration(fs, "C:\\WHO.CFG", state);
    passOverNodes(fs, state);
    return state;
}

bool isNull(const Json& value) {
    return value.kind == Json::Kind::null;
}

TEST(WebStatus, JsonReadsBackFieldByField) {
    std::string text = whosOnlineJson(webBoard(), "2026-12-22T18:30:00+01:00");
    // The raw name holds the lone byte 0x81, which is not valid UTF-8, so passing host bytes
    // through unconverted fails here.
    ASSERT_TRUE(isUtf8(text));
    Json json = JsonReader::parse(text);
    EXPECT_EQ(json["version"].kind, Json::Kind::number);
    EXPECT_EQ(json["version"].number, 1);
    EXPECT_EQ(json["board"].string, "Harbour & \"Light\" <BBS>");
    // The configuration says OPERMODE=c in lower case, so this also shows that the mode is matched
    // in either case.
    EXPECT_EQ(json["lastColumnKind"].string, "speed");
    EXPECT_EQ(json["generated"].string, "2026-12-22T18:30:00+01:00");
    // Stops the test on a wrong count, because the lines below index nodes 0 to 3.
    ASSERT_EQ(json["nodes"].array.size(), 4u);
    const Json& ann = json["nodes"][0];
    EXPECT_EQ(ann["node"].number, 1);
    EXPECT_TRUE(ann["hasCaller"].boolean);
    EXPECT_EQ(ann["name"].string, "Ann Example");
    EXPECT_EQ(ann["location"].string, "Lakeside, ON");
    EXPECT_TRUE(isNull(ann["message"]));
    EXPECT_EQ(ann["activity"].string, "Operating A Door");
    EXPECT_EQ(ann["activityCode"].string, "D");
    EXPECT_EQ(ann["calls"].kind, Json::Kind::number);
    // One more than the 41 in the user record. The number comes without padding, while callsText
    // keeps the display's width of five.
    EXPECT_EQ(ann["calls"].number, 42);
    EXPECT_EQ(ann["callsText"].string, "   42");
    EXPECT_EQ(ann["lastColumn"].string, "28800");
    EXPECT_EQ(ann["lastColumnValue"].kind, Json::Kind::number);
    EXPECT_EQ(ann["lastColumnValue"].number, 28800);
    // The hidden user's node shows no caller: null wherever the display shows N/A.
    const Json& hidden = json["nodes"][1];
    EXPECT_FALSE(hidden["hasCaller"].boolean);
    for (const char* field :
         {"name", "location", "message", "activityCode", "calls", "lastColumnValue"}) {
        EXPECT_TRUE(isNull(hidden[field])) << field;
    }
    // These three stay strings even without a caller, so they are left out of the null checks
    // above.
    EXPECT_EQ(hidden["activity"].string, "None");
    EXPECT_EQ(hidden["callsText"].string, "  N/A");
    EXPECT_EQ(hidden["lastColumn"].string, "  N/A");
    // Searches the whole output, so the hidden name may not turn up in any field, not just in this
    // node's.
    EXPECT_EQ(text.find("Hidden Sysop"), std::string::npos);
    // Node 3 has nobody on it, yet its MESSAG03 text is still given.
    EXPECT_EQ(json["nodes"][2]["message"].string, "Back at 6");
    EXPECT_TRUE(isNull(json["nodes"][2]["location"]));
    const Json& odd = json["nodes"][3];
    EXPECT_EQ(odd["name"].string, "<script>x</script>&\"M\xC3\xBCl\\");  // 0x81 is ü
    // The tab in the stored location comes out as a space.
    EXPECT_EQ(odd["location"].string, "Tab here");
    EXPECT_EQ(odd["activity"].string, "Unknown Activity");
    // The code is handed on as stored, even though no activity text is known for it.
    EXPECT_EQ(odd["activityCode"].string, "x");
    EXPECT_EQ(odd["calls"].number, 1);
    EXPECT_EQ(odd["lastColumn"].string, " 9600");
    EXPECT_EQ(odd["lastColumnValue"].number, 9600);
}

/// The values behind the display's texts: a number or yes/no exactly where the text shows one.
TEST(WebStatus, ValuesFollowTheDisplayTexts) {
    struct Case {
        const char* operMode;
        const char* modeText;
        const char* callsText;
        const char* lastColumnValue;  ///< as JSON
        const char* calls;
    };
    // Padding is ignored, so "  300" gives 300, but the rest must be a number throughout: " 96a0"
    // gives null, not 96. Under M, Yes and No become booleans and N/A becomes null.
    const Case cases[] = {
        {"S", "   20", "   42", "20", "42"},       {"S", "12000", "32768", "12000", "32768"},
        {"S", "   -5", "    1", "-5", "1"},        {"S", "*****", "  N/A", "null", "null"},
        {"C", "28800", "10000", "28800", "10000"}, {"C", "Local", "    1", "null", "1"},
        {"C", " 96a0", "    1", "null", "1"},      {"C", "  300", "    1", "300", "1"},
        {"M", "  Yes", "    1", "true", "1"},      {"M", "   No", "    1", "false", "1"},
        {"M", "  N/A", "  N/A", "null", "null"},
    };
    for (const Case& c : cases) {
        RunState state;
        state.settings.NUMNODES = 1;
        // The texts are stored straight into the row, so the outcome hangs on them and the mode
        // alone. Rows count from 1, the JSON array from 0.
        state.settings.OPERMODE = c.operMode;
        state.nodes.row(1).modeText.store(c.modeText);
        state.nodes.row(1).callsText.store(c.callsText);
        Json json = JsonReader::parse(whosOnlineJson(state, "t"));
        const Json& node = json["nodes"][0];
        const Json& value = node["lastColumnValue"];
        // Turns null, boolean and number into one spelling, so that a single table column can
        // state any of the three.
        std::string shown = isNull(value) ? "null"
                            : value.kind == Json::Kind::boolean
                                ? (value.boolean ? "true" : "false")
                                : std::to_string(static_cast<long>(value.number));
        EXPECT_EQ(shown, c.lastColumnValue) << c.operMode << c.modeText;
        std::string calls = isNull(node["calls"])
                                ? "null"
                                : std::to_string(static_cast<long>(node["calls"].number));
        EXPECT_EQ(calls, c.calls) << c.callsText;
    }
}

TEST(WebStatus, JsonOfABoardWithoutNodes) {
    // No configuration is read, so the board name and column kind checked below are the ones used
    // by default.
    RunState state;
    Json json = JsonReader::parse(whosOnlineJson(state, "t"));
    EXPECT_EQ(json["nodes"].array.size(), 0u);
    EXPECT_EQ(json["version"].number, 1);
    EXPECT_EQ(json["board"].string, "The VELLORAN BBS");
    EXPECT_EQ(json["lastColumnKind"].string, "level");
}

TEST(WebStatus, JsonStringsEscapeWhatMust) {
    EXPECT_EQ(jsonString("a\"b\\c\x01\x1f/"), "\"a\\\"b\\\\c\\u0001\\u001f/\"");
}

TEST(WebStatus, HtmlEscapesEveryHostText) {
    std::string html = whosOnlineHtml(webBoard(), 30, "2026-12-22T18:30:00+01:00");
    // Paired with the next check: the tag must be absent because it was escaped, not because the
    // name was dropped.
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;x&lt;/script&gt;&amp;&quot;M\xC3\xBCl\\"),
              std::string::npos);
    EXPECT_NE(html.find("<title>Who's Logged On To Harbour &amp; &quot;Light&quot; "
                        "&lt;BBS&gt;</title>"),
              std::string::npos);
    EXPECT_NE(html.find("<meta http-equiv=\"refresh\" content=\"30\">"), std::string::npos);
    // The narrow screens' list shows the same texts, escaped as well.
    EXPECT_NE(html.find("<li><span class=\"caller\">Node 4: &lt;script&gt;x&lt;/script&gt;"
                        "&amp;&quot;M\xC3\xBCl\\</span><br>Tab here<br>Unknown Activity &middot; "
                        "Calls     1 &middot; Speed  9600</li>"),
              std::string::npos);
    EXPECT_NE(html.find("<meta name=\"viewport\" content=\"width=device-width, "
                        "initial-scale=1\">"),
              std::string::npos);
    // The attribute keeps the T between date and time; the visible text has a space there.
    EXPECT_NE(html.find("Status of <time datetime=\"2026-12-22T18:30:00+01:00\">2026-12-22 "
                        "18:30:00+01:00</time>"),
              std::string::npos);
    // Without the closing bracket this also catches a script tag with attributes, so the page may
    // hold no script element at all.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("http://"), std::string::npos);
    EXPECT_EQ(html.find("https://"), std::string::npos);
    EXPECT_TRUE(isUtf8(html));
}

TEST(WebStatus, ColourSequencesBecomeThePcPalette) {
    // 1;33 is bright yellow, 0;36 cyan; pieces without a sequence keep the last colours.
    EXPECT_EQ(colourFileAsHtml("\x1b[1;33mA\x1b[0;36mB\xBA\r\nC"),
              "<span class=\"f11 b0\">A</span><span class=\"f6 b0\">B\xE2\x95\x91</span>\n"
              "<span class=\"f6 b0\">C</span>");
    // An empty sequence resets to f7 on b0, dropping both the brightness and the blue.
    EXPECT_EQ(colourFileAsHtml("\x1b[40;1;34m<\x1b[m&"),
              "<span class=\"f12 b0\">&lt;</span><span class=\"f7 b0\">&amp;</span>");
    // 97 is bright by itself: 7 + 8 = 15. The unreadable x does not stop 31 from counting, which
    // gives 1 + 8 = 9 on the kept background 4, and the two control characters leave no output.
    EXPECT_EQ(colourFileAsHtml("\x1b[44;97mx\x1b[1;x;31my\x10\x0c"),
              "<span class=\"f15 b4\">x</span><span class=\"f9 b4\">y</span>");
}

}  // namespace
}  // namespace nodalyx
