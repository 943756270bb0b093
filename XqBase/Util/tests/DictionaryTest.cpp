/*
 * Exercises Dictionary and DictionaryValue, the in-memory writer that grows a nested Dictionary
 * from begin, end and write calls, and the two functions that walk a Dictionary: WriteDictionary
 * into a writer and ReplayDictionary into a visitor. PlainWriter and RecordingActions are the
 * receivers; the second turns each callback into a line of text, so the order of calls can be
 * compared as a vector. Both walks are held to the same expected value, which is the source with
 * its arrays removed at both levels.
 */
#include "XqBase/Util/Dictionary.h"

#include "XqBase/Util/detail/ReadDictionaryActions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Util::Dictionary;
using Util::DictionaryValue;
using XqCore::Private::String;
using Kind = DictionaryValue::Kind;

// The in-memory writer leaves rendering to its subclasses.
class PlainWriter : public Util::SerializableDictionaryWriter {
public:
    // The tests read the tree through GetRoot and never look at this result, so an empty string is
    // enough.
    String Serialize() override { return {}; }
};

// Records every visitor call as text.
class RecordingActions : public Util::DictionaryActions {
public:
    // The log is held by reference, and child visitors receive the same one, so nested calls land
    // in it in call order. The vector must outlive the visitor and its children.
    explicit RecordingActions(std::vector<std::string>& log, bool giveChildren = false)
        : m_log(log), m_giveChildren(giveChildren)
    {
    }
    void OnFloat(const String& k, float v) override
    {
        m_log.push_back("float " + k.StdString() + "=" + std::to_string(v));
    }
    void OnBool(const String& k, bool v) override
    {
        m_log.push_back("bool " + k.StdString() + "=" + std::to_string(v));
    }
    void OnUInt(const String& k, uint32_t v) override
    {
        m_log.push_back("uint " + k.StdString() + "=" + std::to_string(v));
    }
    void OnInt(const String& k, int32_t v) override
    {
        m_log.push_back("int " + k.StdString() + "=" + std::to_string(v));
    }
    void OnString(const String& k, const String& v) override
    {
        m_log.push_back("string " + k.StdString() + "=" + v.StdString());
    }
    void OnData(const String& k, const Util::DictionaryData& v) override
    {
        // Only the byte count is logged, so an empty block reads "data data=0" for the key "data".
        m_log.push_back("data " + k.StdString() + "=" + std::to_string(v.size()));
    }
    std::shared_ptr<Util::DictionaryActions> OnBeginDictionary(const String& k) override
    {
        m_log.push_back("begin " + k.StdString());
        // With a null result the nested values are reported to this same visitor; with a child
        // they go to the child, which writes to the same log. The flag is passed on as true so
        // that deeper levels get children too.
        return m_giveChildren ? std::make_shared<RecordingActions>(m_log, true) : nullptr;
    }
    void OnEndDictionary(const String& k) override { m_log.push_back("end " + k.StdString()); }
    // The finished child is ignored because its calls are already in the shared log; only the fact
    // that this call came is recorded.
    void OnDictionaryDone(const std::shared_ptr<Util::DictionaryActions>&) override
    {
        m_log.push_back("done");
    }

private:
    std::vector<std::string>& m_log;
    bool m_giveChildren;
};

TEST(Dictionary, ValuesKindsOrderAndDeepCopies)
{
    DictionaryValue def;
    EXPECT_EQ(def.GetKind(), Kind::UInt);
    EXPECT_EQ(*def.GetUInt(), 0u);
    Dictionary d;
    // Looking up an absent key with operator[] inserts a default value, an unsigned 0, which is
    // why the size becomes 1 and "missing" shows up among the keys below.
    EXPECT_EQ(d["missing"].GetKind(), Kind::UInt);
    EXPECT_EQ(d.size(), 1u);

    d["b"] = Util::DictionaryArray{DictionaryValue(1u), DictionaryValue("x")};
    d["ab"] = Dictionary{{"inner", DictionaryValue(-3)}};
    d["a"] = 2.5f;
    std::vector<std::string> keys;
    for (const auto& [k, v] : d) {
        keys.push_back(k.StdString());
    }
    // Iteration follows key order, not insertion order: the keys went in as missing, b, ab, a. The
    // prefix "a" sorts before "ab".
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "ab", "b", "missing"}));

    // A change two levels down in the copy must not reach the source. After the inner value
    // becomes 4 in the copy, the source still holds -3, and putting -3 back makes the two equal
    // again, so equality compares content and not identity.
    DictionaryValue whole(d);
    DictionaryValue copy = whole;
    (*copy.GetDictionary())["ab"].GetDictionary()->at("inner") = 4;
    EXPECT_EQ(*whole.GetDictionary()->at("ab").GetDictionary()->at("inner").GetInt(), -3);
    EXPECT_FALSE(copy == whole);
    (*copy.GetDictionary())["ab"].GetDictionary()->at("inner") = -3;
    EXPECT_TRUE(copy == whole);
    // Equality includes the kind: unsigned 1 and signed 1 differ. A getter for a kind that is not
    // held returns null instead of converting.
    EXPECT_FALSE(DictionaryValue(1u) == DictionaryValue(1));
    EXPECT_EQ(whole.GetUInt(), nullptr);
}

TEST(Dictionary, SerializableWriterPathRules)
{
    PlainWriter w;
    w.WriteUInt("k", 1);
    w.WriteFloat("k", 2.0f); // a later write of another kind replaces
    w.BeginDictionary("A");
    w.WriteInt("old", 1);
    w.EndDictionary("A");
    // Reopening a key starts an empty dictionary, so "old" is gone by the time the root is read.
    w.BeginDictionary("A"); // emptied
    w.BeginDictionary("B");
    // B is still open after this call, so "inB" goes into A/B. Had the call closed anything, "inB"
    // would be missing from B and "inA" would not end up in A.
    w.EndDictionary("A"); // not innermost: ignored
    w.WriteInt("inB", 5);
    w.EndDictionary("B");
    w.WriteBool("inA", true);
    w.EndDictionary("A");
    w.EndDictionary("A"); // at the root: nothing
    // Null with size 0 must still create an entry that holds empty data, which the root check
    // below relies on.
    w.WriteData("empty", nullptr, 0);
    const uint8_t bytes[] = {1, 2, 3};
    w.WriteData("three", bytes, 3);
    w.WriteString("s", "text");

    const Dictionary& root = w.GetRoot();
    EXPECT_EQ(root.at("k").GetKind(), Kind::Float);
    const Dictionary& a = *root.at("A").GetDictionary();
    EXPECT_EQ(a.count("old"), 0u);
    EXPECT_TRUE(*a.at("inA").GetBool());
    EXPECT_EQ(*a.at("B").GetDictionary()->at("inB").GetInt(), 5);
    EXPECT_TRUE(root.at("empty").GetData()->empty());
    EXPECT_EQ(*root.at("three").GetData(), (Util::DictionaryData{1, 2, 3}));
    EXPECT_EQ(root.at("s").GetString()->StdString(), "text");
    // The five keys are k, A, empty, three and s. The second write to "k" and the second opening
    // of "A" add no entries.
    EXPECT_EQ(root.size(), 5u);
}

TEST(Dictionary, WriteAndReplaySkipArraysAndHandleChildren)
{
    Dictionary d;
    d["arr"] = Util::DictionaryArray{DictionaryValue(1u)};
    d["data"] = Util::DictionaryData{};
    // The inner array makes sure that skipping also happens below the top level, while its
    // neighbour "x" is kept.
    d["n"] = Dictionary{{"x", DictionaryValue(1u)}, {"skip", DictionaryValue(Util::DictionaryArray{})}};
    d["z"] = true;

    PlainWriter w;
    Util::WriteDictionary(d, w);
    // Arrays are dropped by both the writer and the replay, so they are erased from a copy of the
    // source at both levels before comparing.
    Dictionary expected = d;
    expected.erase("arr");
    expected["n"].GetDictionary()->erase("skip");
    EXPECT_TRUE(DictionaryValue(w.GetRoot()) == DictionaryValue(expected));

    auto rebuild = std::make_shared<Util::detail::ReadDictionaryActions>();
    Util::ReplayDictionary(d, rebuild);
    EXPECT_TRUE(DictionaryValue(rebuild->GetValues()) == DictionaryValue(expected));

    std::vector<std::string> flat;
    Util::ReplayDictionary(d, std::make_shared<RecordingActions>(flat));
    // "arr" leaves no trace, and "x" arrives between "begin n" and "end n" through the outer
    // visitor itself.
    EXPECT_EQ(flat, (std::vector<std::string>{"data data=0", "begin n", "uint x=1", "end n", "bool z=1"}));
    std::vector<std::string> nested;
    Util::ReplayDictionary(d, std::make_shared<RecordingActions>(nested, true));
    // The one difference from the flat log is "done", which follows "end n" and is sent only when
    // a child visitor was supplied.
    EXPECT_EQ(nested,
              (std::vector<std::string>{"data data=0", "begin n", "uint x=1", "end n", "done", "bool z=1"}));

    // A child of another visitor class is ignored.
    Util::detail::ReadDictionaryActions reader;
    // The value written first shows that a foreign child neither adds entries nor clears those
    // already there.
    reader.OnUInt("keep", 1);
    std::vector<std::string> unused;
    reader.OnDictionaryDone(std::make_shared<RecordingActions>(unused));
    EXPECT_EQ(reader.GetValues().size(), 1u);
}

} // namespace
