// A seeded sweep of edits to the shipped panel files, of the kinds that break a panel without
// breaking its XML: a control number removed, changed or swapped, a callback or a property
// deleted or moved to another control, a property given another number, a chooser's items
// dropped or swapped, a widget hidden, dimmed, never redrawn or given no room, an LED's colour
// changed. Each edited file is refused with one line naming the file, or drives the port and
// shows the values exactly as the shipped file does.
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mutator.h"
#include "panel_scenario.h"

namespace {

// A widget is kept as byte offsets into the XML text, not as a copy. The offsets hold only for the
// text they were measured on: after an insertion or removal the text has to be scanned again.
struct Widget {
    std::size_t open;   // where "<widget" starts
    std::size_t body;   // just after the opening tag
    std::size_t end;    // where its own properties end (its first child or its close)
    std::string cls;
};

// Finds the widgets by plain text search, without an XML parser, in the order of their opening
// tags. A nested widget is listed after the one that holds it, so element 0 is the first widget of
// the file.
std::vector<Widget> Widgets(const std::string& xml) {
    std::vector<Widget> out;
    for (std::size_t at = xml.find("<widget "); at != std::string::npos;
         at = xml.find("<widget ", at + 1)) {
        Widget w;
        w.open = at;
        w.body = xml.find('>', at) + 1;
        const std::size_t cls = xml.find("class=\"", at) + 7;
        w.cls = xml.substr(cls, xml.find('"', cls) - cls);
        // The nearest of the four marks ends the widget's own part, so that a child's property is
        // not taken for its parent's. A mark that is not found gives npos, the largest value, and
        // so loses to one that is.
        w.end = std::min({xml.find("<widget ", w.body), xml.find("</widget>", w.body),
                          xml.find("<layout ", w.body), xml.find("<item>", w.body)});
        out.push_back(w);
    }
    return out;
}

struct Property {
    std::size_t begin, end;   // the whole <property ...>...</property>
    std::string name;
};

// Lists the widget's own properties in file order. The text must be the one the widget was
// measured on, or the offsets point elsewhere.
std::vector<Property> Properties(const std::string& xml, const Widget& w) {
    std::vector<Property> out;
    // The one condition ends the loop both when the next property lies beyond the widget's own
    // part and when there is none, because npos is not below w.end.
    for (std::size_t at = xml.find("<property name=\"", w.body); at < w.end;
         at = xml.find("<property name=\"", at + 1)) {
        Property p;
        p.begin = at;
        // The closing tag is 11 characters long, so end lies just past it and erasing from begin
        // to end takes the whole property.
        p.end = xml.find("</property>", at) + 11;
        // The opening text up to and including the first quote is 16 characters, so this is the
        // first letter of the name; the name runs to the next quote.
        const std::size_t name = at + 16;
        p.name = xml.substr(name, xml.find('"', name) - name);
        out.push_back(p);
    }
    return out;
}

// The number of a <number> or <double> inside [begin, end), as a span.
bool NumberSpan(const std::string& xml, std::size_t begin, std::size_t end, std::size_t* from,
                std::size_t* to) {
    // Both tags are 8 characters long, so one offset serves for either. With the tag at 40 and the
    // number 100, the span is 48 to 51. Without a number the outputs are left as they were.
    for (const char* tag : {"<number>", "<double>"}) {
        const std::size_t at = xml.find(tag, begin);
        if (at < end) {
            *from = at + 8;
            *to = xml.find('<', *from);
            return true;
        }
    }
    return false;
}

class Editor {
public:
    explicit Editor(unsigned long long seed) : rng_(seed) {}

    // One edit of `xml`; returns what it did.
    std::string Edit(std::string* xml) {
        // Each call scans the text anew, so a second edit of the same text works with offsets that
        // take the first one into account.
        const std::vector<Widget> widgets = Widgets(*xml);
        std::vector<Widget> controls;
        for (const Widget& w : widgets) {
            for (const Property& p : Properties(*xml, w)) {
                // Only widgets with a controlId count as controls. Each entry therefore has at
                // least one property, which Swap and the random choices among a control's
                // properties rely on.
                if (p.name == "controlId") controls.push_back(w);
            }
        }
        // Both widgets are drawn before the kind of edit, even where the edit uses neither.
        // Adding, removing or reordering a draw changes every later edit of the same seed.
        const Widget& any = widgets[Pick(widgets.size())];
        const Widget& control = controls[Pick(controls.size())];
        switch (Pick(14)) {
        case 0: return Remove(xml, control, "controlId");
        // The number is from 0 to 30, so it may be unused, may repeat another control's or may be
        // the one already there, in which case the file stays as it was.
        case 1: return SetNumber(xml, control, "controlId", std::to_string(Pick(31)));
        // The second control may be the same as the first; Swap then changes nothing.
        case 2: return Swap(xml, control, controls[Pick(controls.size())]);
        case 3: {
            // One time in three the first widget of the file is chosen, whose callback property
            // goes by another name than a control's. Comparing the offsets picks the right name
            // also when the drawn control is that first widget.
            const Widget& w = Pick(3) == 0 ? widgets[0] : control;
            return Remove(xml, w, w.open == widgets[0].open ? "panelCallback" : "callback");
        }
        case 4: {
            const std::vector<Property> props = Properties(*xml, control);
            return Remove(xml, control, props[Pick(props.size())].name);
        }
        // Insert does not look for a property of the same name, so a widget that already has one
        // ends up with two, the inserted one first.
        case 5: return Insert(xml, any, "<property name=\"visible\"><bool>false</bool></property>");
        case 6: return Insert(xml, any, "<property name=\"enabled\"><bool>false</bool></property>");
        case 7:
            // Only the width is closed off: 16777215 is Qt's largest widget size, which means no
            // limit on the height.
            return Insert(xml, any, "<property name=\"maximumSize\"><size><width>0</width>"
                                    "<height>16777215</height></size></property>");
        case 8: {
            static const char* const kNames[] = {"Selected", "Read", "ChangeMode"};
            return SetCallback(xml, control, kNames[Pick(std::size(kNames))]);
        }
        case 9: return EditItems(xml);
        case 10:
            return Insert(xml, any, "<property name=\"checkable\"><bool>true</bool></property>"
                                    "<property name=\"checked\"><bool>false</bool></property>");
        case 11:
            return Insert(xml, any, "<property name=\"updatesEnabled\"><bool>false</bool></property>");
        case 12: {
            // 127 and 128 stand on either side of half brightness, where an LED's colour goes from
            // refused to taken.
            static const char* const kColors[] = {"0,0,0", "40,40,40", "127,127,127",
                                                  "128,128,128", "255,255,0"};
            std::string rgb = kColors[Pick(std::size(kColors))];
            // The two commas cut the text into three parts. For 255,255,0 they are at 3 and 7,
            // which gives 255, 255 and 0.
            const std::size_t c1 = rgb.find(','), c2 = rgb.rfind(',');
            return Insert(xml, any, "<property name=\"onColor\" stdset=\"0\"><color><red>" +
                                        rgb.substr(0, c1) + "</red><green>" +
                                        rgb.substr(c1 + 1, c2 - c1 - 1) + "</green><blue>" +
                                        rgb.substr(c2 + 1) + "</blue></color></property>");
        }
        default: {
            // The values mix small and large integers, a negative one, fractions and a huge
            // double. They are put in whatever the property's type, so a whole-number property may
            // be given 2.5.
            static const char* const kValues[] = {"0", "1", "2", "3", "4", "5", "8", "9",
                                                  "10", "15", "16", "255", "256", "1000",
                                                  "1001", "65535", "-1", "2.5", "0.0005", "1e308"};
            const std::vector<Property> props = Properties(*xml, control);
            // The property may hold text or a flag and no number; SetNumber then reports that it
            // did nothing, and the file stays unchanged.
            const Property& p = props[Pick(props.size())];
            return SetNumber(xml, control, p.name, kValues[Pick(std::size(kValues))]);
        }
        }
    }

private:
    // Gives an index from 0 to n - 1. n must not be 0, since n - 1 would wrap round to the largest
    // value and the index would lie outside the list.
    std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

    static std::string Name(const std::string& xml, const Widget& w) {
        const std::size_t at = xml.find("name=\"", w.open) + 6;
        return xml.substr(at, xml.find('"', at) - at);
    }

    // Returns the first property of that name, or null. The pointer goes into the caller's vector,
    // so that vector must outlive its use.
    static const Property* Find(const std::vector<Property>& props, const std::string& name) {
        for (const Property& p : props) {
            if (p.name == name) return &p;
        }
        return nullptr;
    }

    // A missing property is no failure: the text stays as it is, and the returned description says
    // so in the test's trace.
    std::string Remove(std::string* xml, const Widget& w, const std::string& property) {
        const std::vector<Property> props = Properties(*xml, w);
        const Property* p = Find(props, property);
        if (p == nullptr) return "nothing (" + Name(*xml, w) + " has no " + property + ")";
        xml->erase(p->begin, p->end - p->begin);
        return "removed " + property + " of " + Name(*xml, w);
    }

    std::string SetNumber(std::string* xml, const Widget& w, const std::string& property,
                          const std::string& value) {
        const std::vector<Property> props = Properties(*xml, w);
        const Property* p = Find(props, property);
        std::size_t from = 0, to = 0;
        // The null test comes first because NumberSpan is given the property's offsets. On either
        // failure the text is left untouched.
        if (p == nullptr || !NumberSpan(*xml, p->begin, p->end, &from, &to)) {
            return "nothing (" + property + " of " + Name(*xml, w) + " is no number)";
        }
        xml->replace(from, to - from, value);
        return property + " of " + Name(*xml, w) + " set to " + value;
    }

    std::string Swap(std::string* xml, const Widget& a, const Widget& b) {
        std::size_t af = 0, at = 0, bf = 0, bt = 0;
        const std::vector<Property> propsA = Properties(*xml, a), propsB = Properties(*xml, b);
        // Neither result is tested for null, so both widgets must have a controlId; Edit passes
        // only entries of its list of controls.
        const Property* pa = Find(propsA, "controlId");
        const Property* pb = Find(propsB, "controlId");
        NumberSpan(*xml, pa->begin, pa->end, &af, &at);
        NumberSpan(*xml, pb->begin, pb->end, &bf, &bt);
        const std::string na = xml->substr(af, at - af), nb = xml->substr(bf, bt - bf);
        const std::string what = "swapped the controlId of " + Name(*xml, a) + " and " + Name(*xml, b);
        // The later one first, so that the earlier span stays where it is.
        if (af > bf) {
            xml->replace(af, at - af, nb);
            xml->replace(bf, bt - bf, na);
        } else if (af < bf) {
            // When both spans start at the same place, neither branch runs, because a control
            // swapped with itself needs no change.
            xml->replace(bf, bt - bf, na);
            xml->replace(af, at - af, nb);
        }
        return what;
    }

    // The control's callback made `name`, or given it where it had none.
    std::string SetCallback(std::string* xml, const Widget& w, const std::string& name) {
        const std::vector<Property> props = Properties(*xml, w);
        // The whole property is replaced, not only its text, so the result has the same form
        // whatever the old one looked like.
        if (const Property* p = Find(props, "callback")) {
            xml->replace(p->begin, p->end - p->begin,
                         "<property name=\"callback\" stdset=\"0\"><string>" + name +
                             "</string></property>");
            return "callback of " + Name(*xml, w) + " made " + name;
        }
        return Insert(xml, w, "<property name=\"callback\" stdset=\"0\"><string>" + name +
                                  "</string></property>");
    }

    // One of the chooser's items dropped, or two of its texts swapped.
    std::string EditItems(std::string* xml) {
        // The search text includes the line break and the nine spaces of indentation, so it
        // depends on how the file is laid out. Items of all choosers in the file go into one list,
        // and a swap may cross from one to another.
        std::vector<std::size_t> items;
        for (std::size_t at = xml->find("<item>\n         <property name=\"text\">");
             at != std::string::npos;
             at = xml->find("<item>\n         <property name=\"text\">", at + 1)) {
            items.push_back(at);
        }
        if (items.size() < 2) return "nothing (no chooser items)";
        // Both indexes are drawn even when an item is only dropped, and they may be equal; a swap
        // then leaves the file as it was.
        const std::size_t a = Pick(items.size()), b = Pick(items.size());
        auto text = [&](std::size_t i, std::size_t* from) {
            *from = xml->find("<string>", items[i]) + 8;
            return xml->substr(*from, xml->find('<', *from) - *from);
        };
        if (Pick(2) == 0) {
            const std::size_t end = xml->find("</item>", items[a]) + 7;
            std::size_t from = 0;
            // The text has to be read before the erase, which removes it and makes the offsets in
            // items stale.
            const std::string t = text(a, &from);
            xml->erase(items[a], end - items[a]);
            return "dropped the chooser item " + t;
        }
        std::size_t fa = 0, fb = 0;
        const std::string ta = text(a, &fa), tb = text(b, &fb);
        // The later one first, so that the earlier span stays where it is.
        if (fa > fb) {
            xml->replace(fa, ta.size(), tb);
            xml->replace(fb, tb.size(), ta);
        } else if (fa < fb) {
            xml->replace(fb, tb.size(), ta);
            xml->replace(fa, ta.size(), tb);
        }
        return "swapped the chooser items " + ta + " and " + tb;
    }

    std::string Insert(std::string* xml, const Widget& w, const std::string& property) {
        // The property goes in directly behind the opening tag, ahead of the widget's other
        // properties.
        xml->insert(w.body, property);
        return "put " + property + " on " + Name(*xml, w);
    }

    std::mt19937_64 rng_;
};

// The run's seed and length; PINWORK_SWEEP_SEED and PINWORK_SWEEP_EDITS set others for a
// longer search by hand.
unsigned long long FromEnvironment(const char* name, unsigned long long fallback) {
    const char* v = std::getenv(name);
    // An unset or empty variable gives the fallback. A text that does not start with a number
    // gives 0, as strtoull does.
    return v != nullptr && *v != '\0' ? std::strtoull(v, nullptr, 10) : fallback;
}

TEST(MutationSweep, EveryEditedPanelIsRefusedWithOneLineOrWorksAsShipped) {
    const ScenarioRun shipped = RunScenario(ShippedSelection(), ShippedOperator());
    ASSERT_TRUE(shipped.loaded) << shipped.refusal;
    const unsigned long long seed = FromEnvironment("PINWORK_SWEEP_SEED", 20261225);
    const int kEdits = static_cast<int>(FromEnvironment("PINWORK_SWEEP_EDITS", 400));
    Editor editor(seed);
    // The choice of file and of a second edit has its own generator, so it takes no draws from the
    // editor's sequence.
    std::mt19937_64 choice(seed + 7);
    int refused = 0, working = 0;
    for (int i = 0; i < kEdits; ++i) {
        const bool selection = choice() % 3 == 0;
        std::string xml = selection ? ShippedSelection() : ShippedOperator();
        std::string what = editor.Edit(&xml);
        // About one file in three gets a second edit, made on the text the first one left, so that
        // faults also occur in combination.
        if (choice() % 3 == 0) what += "; " + editor.Edit(&xml);
        SCOPED_TRACE("edit " + std::to_string(i) + " of " +
                     (selection ? "RavididedAzoz.uir: " : "Pinwork.uir: ") + what);
        const ScenarioRun run = selection ? RunScenario(xml, ShippedOperator())
                                          : RunScenario(ShippedSelection(), xml);
        if (run.loaded) {
            ++working;
            // The refusal holds all that went to stderr during the loads, so a panel that is taken
            // must also load without a message.
            EXPECT_EQ(run.refusal, "");
            EXPECT_EQ(FirstDifference(shipped, run), "");
            continue;
        }
        ++refused;
        const std::string& line = run.refusal;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        // The slash before the name and the colon after it tie the line to the edited file; a
        // refusal that names the other panel fails here.
        EXPECT_NE(line.find(selection ? "/RavididedAzoz.uir: " : "/Pinwork.uir: "),
                  std::string::npos) << line;
    }
    std::printf("mutation sweep (seed %llu): %d edited files, %d refused, %d working as shipped\n",
                seed, kEdits, refused, working);
    // Both verdicts occur: the sweep is neither all refusals nor all harmless edits.
    EXPECT_GT(refused, kEdits / 10);
    // With the default 400 edits each verdict must occur at least 41 times. Edits that did nothing
    // count as working, since they leave the shipped file.
    EXPECT_GT(working, kEdits / 10);
}

// The fuzzer's own edits (lines dropped, doubled, moved or taken from the other file, numbers
// and words replaced, bytes changed) over the shipped files: most break the XML and are
// refused by the first checks; the ones that get through must work as the shipped files do.
TEST(MutationSweep, FuzzerEditsAreRefusedWithOneLineOrWorkAsShipped) {
    const ScenarioRun shipped = RunScenario(ShippedSelection(), ShippedOperator());
    ASSERT_TRUE(shipped.loaded) << shipped.refusal;
    const unsigned long long seed = FromEnvironment("PINWORK_SWEEP_SEED", 20261225);
    // Three times the sweep's length: 400 gives 1200 inputs, of which 400 go to the selection
    // panel and 800 to the operator panel.
    const int kInputs = static_cast<int>(FromEnvironment("PINWORK_SWEEP_EDITS", 400)) * 3;
    Mutator selection(seed, {ShippedSelection()});
    Mutator operatorPanel(seed + 1, {ShippedOperator()});
    int refused = 0, working = 0;
    for (int i = 0; i < kInputs; ++i) {
        const bool isSelection = i % 3 == 0;
        const std::string xml = isSelection ? selection.Next() : operatorPanel.Next();
        SCOPED_TRACE("input " + std::to_string(i) + " of " +
                     (isSelection ? "RavididedAzoz.uir" : "Pinwork.uir"));
        const ScenarioRun run = isSelection ? RunScenario(xml, ShippedOperator())
                                            : RunScenario(ShippedSelection(), xml);
        if (run.loaded) {
            ++working;
            EXPECT_EQ(run.refusal, "");
            // The whole input is printed because the trace gives only its number, not what the
            // mutator did to it.
            EXPECT_EQ(FirstDifference(shipped, run), "") << xml;
            continue;
        }
        ++refused;
        EXPECT_EQ(std::count(run.refusal.begin(), run.refusal.end(), '\n'), 1) << run.refusal;
    }
    std::printf("fuzzer edits (seed %llu): %d inputs, %d refused, %d working as shipped\n",
                seed, kInputs, refused, working);
    EXPECT_GT(working, 0);
}

}  // namespace
