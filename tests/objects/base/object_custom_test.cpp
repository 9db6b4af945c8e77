// Custom properties and property sets through the object API, the getProp and setProp
// handlers that stand in for them, and the properties array.
#include <gtest/gtest.h>

#include <string>

#include "core/base/globals.h"
#include "core/script/expression.h"
#include "core/values/execpoint.h"
#include "core/values/globals.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/object_properties.h"
#include "support/object_tree.h"
#include "support/test_object.h"

namespace {

// Reads and writes carry the property name differently. A read puts it in the execpoint, which
// comes back holding the value; a write needs the execpoint for the value, so the name travels as
// its own argument. A failed read becomes an error text to compare, while a write hands back its
// status.
class CustomTest : public ObjectTreeFixture {
 protected:
  // A custom property by name (289) or by expression (290), with an optional index.
  static std::string getc(QBObject& o, const char* name, const char* index = "",
                          uint16_t property = QB_CUSTOM_PROPERTY) {
    QBExecPoint ep;
    ep.copyString(name, static_cast<uint32_t>(strlen(name)));
    if (o.getProperty(0, property, ep, QBString::fromCString(index), false) == QBEvalStatus::kError) return "<error>";
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    return text_of(ep.getString());
  }
  static QBEvalStatus setc(QBObject& o, const char* name, const char* value, const char* index = "",
                           uint16_t property = QB_CUSTOM_PROPERTY) {
    QBExecPoint ep;
    ep.copyString(value, static_cast<uint32_t>(strlen(value)));
    return o.setProperty(0, property, ep, QBString::fromCString(name), QBString::fromCString(index), false);
  }
  static std::string get(QBObject& o, uint16_t property, const char* index = "") {
    QBExecPoint ep;
    if (o.getProperty(0, property, ep, QBString::fromCString(index), false) == QBEvalStatus::kError) return "<error>";
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    return text_of(ep.getString());
  }
  static QBEvalStatus set(QBObject& o, uint16_t property, const char* text) {
    return o.setPropertyText(property, QBString::fromCString(text));
  }
  // The sets in list order, "name:key=value,..." each, joined by " | ".
  static std::string sets_of(const QBObject& o) {
    // Starts at the head of the list, which the tests below show to be the current set, so the
    // output also tells which set is current. The default set has no name: ":speed=fast, |
    // colors:red=FF0000," is the default set with one key, then colors with one.
    std::string out;
    for (QBVariable* set = o.getPropertySets(); set != nullptr; set = set->getNext()) {
      if (!out.empty()) out += " | ";
      out += text_of(set->getName()) + ":";
      QBExecPoint keys;
      set->keysAsLines(keys);
      for (const std::string& key : qb_lines(text_of(keys.getString()))) {
        QBElement* e = set->lookupElement(QBString(key.data(), static_cast<uint32_t>(key.size())), false, false);
        out += key + "=" + text_of(e->getText()) + ",";
      }
    }
    return out;
  }
};

TEST_F(CustomTest, PropertiesLiveInTheCurrentSetAndIndexedOnesInTheirSet) {
  QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.card, 20);
  // Reading a property that was never set gives empty text, not an error, and must not create a
  // set on the way: the list is still null afterwards.
  EXPECT_EQ(getc(o, "speed"), "");
  EXPECT_EQ(o.getPropertySets(), nullptr);
  ASSERT_EQ(setc(o, "speed", "fast"), QBEvalStatus::kOk);
  EXPECT_EQ(getc(o, "SPEED"), "fast");
  // With an index the name is no longer a key but picks a set: colors is the set and red the key
  // in it. This write creates the set behind the default one, and the lookup ignores case in both
  // parts.
  ASSERT_EQ(setc(o, "colors", "FF0000", "red"), QBEvalStatus::kOk);
  EXPECT_EQ(getc(o, "Colors", "RED"), "FF0000");
  EXPECT_EQ(sets_of(o), ":speed=fast, | colors:red=FF0000,");
  // By expression: "name[index]", and a built-in property word reads that property.
  EXPECT_EQ(getc(o, "colors[red]", "", QB_CUSTOM_PROPERTY_EXPRESSION), "FF0000");
  ASSERT_EQ(setc(o, "colors[blue]", "0000FF", "", QB_CUSTOM_PROPERTY_EXPRESSION), QBEvalStatus::kOk);
  EXPECT_EQ(getc(o, "colors", "blue"), "0000FF");
  // The expression form sends altId to the built-in property, so the object's own value changes.
  // Read by plain name afterwards, altId is still an unset custom property and gives empty text.
  ASSERT_EQ(setc(o, "altId", "42", "", QB_CUSTOM_PROPERTY_EXPRESSION), QBEvalStatus::kOk);
  EXPECT_EQ(o.getAltId(), 42);
  EXPECT_EQ(getc(o, "altid", "", QB_CUSTOM_PROPERTY_EXPRESSION), "42");
  EXPECT_EQ(getc(o, "altId"), "");
  // An array cannot be stored into a property.
  QBExecPoint array;
  QBVariable* table = new QBVariable;
  table->setElement(QBString::fromCString("k"), QBString::fromCString("v"));
  array.setArray(table, true);
  EXPECT_EQ(o.setProperty(0, QB_CUSTOM_PROPERTY, array, QBString::fromCString("x"), QBString(), false),
            QBEvalStatus::kError);
  EXPECT_EQ(text_of(QBexecerrors.getText()), "617,0,0");
}

TEST_F(CustomTest, SetNamesAreNotVariableNames) {
  // A set named like an environment variable or the message box holds elements only.
  QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.card, 20);
  ASSERT_EQ(setc(o, "$QB_SET_TEST", "v", "k"), QBEvalStatus::kOk);
  ASSERT_EQ(setc(o, "msg", "w", "k"), QBEvalStatus::kOk);
  EXPECT_EQ(getc(o, "$QB_SET_TEST", "k"), "v");
  EXPECT_EQ(getc(o, "msg", "k"), "w");
  EXPECT_EQ(getenv("QB_SET_TEST"), nullptr);
}

TEST_F(CustomTest, PropertySetsTheirKeysAndTheirOrder) {
  QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.card, 20);
  // Naming a set makes it current, the default set created first.
  ASSERT_EQ(set(o, QB_P_CUSTOM_PROPERTY_SET, "Sizes"), QBEvalStatus::kOk);
  EXPECT_EQ(get(o, QB_P_CUSTOM_PROPERTY_SET), "Sizes");
  ASSERT_EQ(setc(o, "big", "100"), QBEvalStatus::kOk);
  // The set just named stands at the front, and the default set, though created before it, comes
  // second and empty.
  EXPECT_EQ(sets_of(o), "Sizes:big=100, | :");
  // An empty name brings the default set back. The key big now needs its set's name in front,
  // since a bare name is looked up in the current set.
  ASSERT_EQ(set(o, QB_P_CUSTOM_PROPERTY_SET, ""), QBEvalStatus::kOk);
  EXPECT_EQ(get(o, QB_P_CUSTOM_PROPERTY_SET), "");
  EXPECT_EQ(getc(o, "big"), "");
  EXPECT_EQ(getc(o, "sizes", "big"), "100");
  ASSERT_EQ(set(o, QB_P_CUSTOM_PROPERTY_SET, "sizes"), QBEvalStatus::kOk);
  EXPECT_EQ(getc(o, "big"), "100");
  ASSERT_EQ(set(o, QB_P_CUSTOM_PROPERTY_SET, ""), QBEvalStatus::kOk);

  // customKeys: exactly the listed keys, old values kept, empty lines skipped.
  ASSERT_EQ(setc(o, "a", "1"), QBEvalStatus::kOk);
  ASSERT_EQ(setc(o, "b", "2"), QBEvalStatus::kOk);
  ASSERT_EQ(set(o, QB_P_CUSTOM_KEYS, "b\n\nc"), QBEvalStatus::kOk);
  EXPECT_EQ(getc(o, "a"), "");
  EXPECT_EQ(getc(o, "b"), "2");
  EXPECT_EQ(getc(o, "c"), "");
  // Three characters are two one-letter keys with a newline between them, so the check holds
  // whichever key comes first and rules out a trailing newline.
  EXPECT_EQ(get(o, QB_P_CUSTOM_KEYS).size(), 3u);
  QBExecPoint keys;
  keys.copyString("x\ny\n", 4);
  // The index chooses the set whose keys are replaced, here extra, which this write creates. The
  // newline after y ends a line and adds no third, empty key.
  ASSERT_EQ(o.setProperty(0, QB_P_CUSTOM_KEYS, keys, QBString(), QBString::fromCString("extra"), false),
            QBEvalStatus::kOk);
  EXPECT_EQ(get(o, QB_P_CUSTOM_KEYS, "extra").size(), 3u);
  ASSERT_EQ(set(o, QB_P_CUSTOM_KEYS, ""), QBEvalStatus::kOk);
  EXPECT_EQ(get(o, QB_P_CUSTOM_KEYS), "");

  // A new named set goes right after the current one.
  EXPECT_EQ(get(o, QB_P_CUSTOM_PROPERTY_SETS), "extra\nSizes");
  // One line naming one of two sets keeps it and deletes the other; the default set stays first.
  ASSERT_EQ(set(o, QB_P_CUSTOM_PROPERTY_SETS, "SIZES"), QBEvalStatus::kOk);
  EXPECT_EQ(sets_of(o), ": | Sizes:big=100,");
  // The repeated line gives one set, not two, and the sets take the order of the lines. Sizes is
  // matched without regard to case and keeps its content, while new starts empty.
  ASSERT_EQ(set(o, QB_P_CUSTOM_PROPERTY_SETS, "new\nsizes\nnew\n"), QBEvalStatus::kOk);
  EXPECT_EQ(sets_of(o), ": | new: | Sizes:big=100,");
  ASSERT_EQ(set(o, QB_P_CUSTOM_PROPERTY_SETS, ""), QBEvalStatus::kOk);
  EXPECT_EQ(sets_of(o), ":");
}

TEST_F(CustomTest, ASetListOnAnObjectWithoutSetsGivesTheDefaultSetFirst) {
  QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.card, 20);
  // The object has no sets yet, so the default set has to be made before the named one is added.
  // It also stays current, as the empty name read back shows.
  ASSERT_EQ(set(o, QB_P_CUSTOM_PROPERTY_SETS, "only"), QBEvalStatus::kOk);
  EXPECT_EQ(sets_of(o), ": | only:");
  EXPECT_EQ(get(o, QB_P_CUSTOM_PROPERTY_SET), "");
}

TEST_F(CustomTest, TheCustomPropertiesArrayIsACopyThatOutlivesTheSet) {
  QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.card, 20);
  ASSERT_EQ(setc(o, "s", "1", "one"), QBEvalStatus::kOk);
  ASSERT_EQ(setc(o, "s", "2", "two"), QBEvalStatus::kOk);
  QBExecPoint ep;
  ASSERT_EQ(o.getProperty(0, QB_P_CUSTOM_PROPERTIES, ep, QBString::fromCString("s"), false), QBEvalStatus::kOk);
  ASSERT_EQ(ep.kind, QB_VALUE_ARRAY);
  // Ownership is what makes the next steps valid: a pointer into the object's own set would dangle
  // once that set is deleted.
  ASSERT_TRUE(ep.ownsArray);
  // The set goes away; the value read before stays whole.
  ASSERT_EQ(set(o, QB_P_CUSTOM_PROPERTY_SETS, ""), QBEvalStatus::kOk);
  ASSERT_NE(ep.array->lookupElement(QBString::fromCString("one"), false, false), nullptr);
  EXPECT_EQ(text_of(ep.array->lookupElement(QBString::fromCString("two"), false, false)->getText()), "2");
  // The array form sets a set whole; any other value empties it.
  ASSERT_EQ(o.setProperty(0, QB_P_CUSTOM_PROPERTIES, ep, QBString(), QBString::fromCString("t"), false),
            QBEvalStatus::kOk);
  EXPECT_EQ(getc(o, "t", "one"), "1");
  ASSERT_EQ(o.setProperty(0, QB_P_CUSTOM_PROPERTIES, ep, QBString(), QBString(), false), QBEvalStatus::kOk);
  EXPECT_EQ(getc(o, "two"), "2");
  QBExecPoint text;
  text.copyString("x", 1);
  ASSERT_EQ(o.setProperty(0, QB_P_CUSTOM_PROPERTIES, text, QBString(), QBString(), false), QBEvalStatus::kOk);
  EXPECT_EQ(getc(o, "two"), "");
  EXPECT_EQ(getc(o, "t", "two"), "2");
}

TEST_F(CustomTest, GetPropAndSetPropHandlersStandInForTheStoredValue) {
  // One handler answers by itself and the other passes. The index arrives as k, so speed with
  // index fast gives "very fast"; colors takes key and value and lets the message go on.
  QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.card, 20, "b",
                 "getProp speed[k]\n  return \"very \" & k\nend speed\n"
                 "setProp colors k, v\n  get k\n  pass colors\nend colors\n");
  tree_.path.clear();
  EXPECT_EQ(getc(o, "speed", "fast"), "very fast");
  ASSERT_EQ(o.calls.size(), 1u);
  EXPECT_EQ(o.calls[0].kind, 3);
  EXPECT_EQ(o.calls[0].name, "speed");
  EXPECT_EQ(o.calls[0].params, 1u);
  EXPECT_EQ(o.getState() & QB_STATE_PROPERTY_HANDLER, 0u);
  EXPECT_EQ(QBtargetobject, nullptr);
  // The setProp handler passes: the value is stored, and the path went on to the owners.
  ASSERT_EQ(setc(o, "colors", "FF00FF", "red"), QBEvalStatus::kOk);
  EXPECT_EQ(o.calls.back().kind, 4);
  // The key red and the value FF00FF arrive as two parameters, where the read above passed the key
  // alone.
  EXPECT_EQ(o.calls.back().params, 2u);
  EXPECT_EQ(tree_.path.back(), "root");
  EXPECT_EQ(getc(o, "colors", "red"), "FF00FF");
  // With messages locked the handlers are not asked.
  QBlockmessages = true;
  // Nothing was stored under speed, since the earlier text came from the handler, so a read that
  // skips the handler is empty.
  EXPECT_EQ(getc(o, "speed", "fast"), "");
  QBlockmessages = false;
  // With a named current set and no index, the handler is named after the set.
  ASSERT_EQ(set(o, QB_P_CUSTOM_PROPERTY_SET, "speed"), QBEvalStatus::kOk);
  o.calls.clear();
  // The bare name slow is now the key and the current set supplies the handler name, so k is slow
  // and the answer is "very slow".
  EXPECT_EQ(getc(o, "slow"), "very slow");
  EXPECT_EQ(o.calls[0].name, "speed");
}

// A getProp handler that reads its own property reaches the stored value.
class SelfReader : public QBTestObject {
 public:
  using QBTestObject::QBTestObject;
  // Takes the place of a script handler: it reads the property named in the message, keeps the
  // result in inner, then leaves a different text in QBresult so the test can tell the two apart.
  // The nested read must not ask the handler again, or the calls would recurse without end.
  QBMessageStatus handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                    bool visitBackgrounds) override {
    if (kind == QB_HANDLER_GETPROP) {
      QBExecPoint ep;
      ep.copyString(name.sptr, name.length);
      getProperty(0, QB_CUSTOM_PROPERTY, ep, QBString(), false);
      inner = text_of(ep.getString());
      QBresult->setString(QBString::fromCString("from handler"));
      return QBMessageStatus::kHandled;
    }
    return QBTestObject::handleMessage(kind, name, params, pass, visitBackgrounds);
  }
  std::string inner;
};

TEST_F(CustomTest, AHandlerReadingItsOwnPropertyGetsTheStoredValue) {
  SelfReader o(QB_TYPE_BUTTON, "button", &tree_.card, 20);
  QBlockmessages = true;
  ASSERT_EQ(setc(o, "speed", "stored"), QBEvalStatus::kOk);
  QBlockmessages = false;
  EXPECT_EQ(getc(o, "speed"), "from handler");
  EXPECT_EQ(o.inner, "stored");
}

TEST_F(CustomTest, ThePropertiesArrayReadsTheRowsOfTheType) {
  QBTestObject o(QB_TYPE_CARD, "card", &tree_.stack, 20, "home");
  QBExecPoint ep;
  ASSERT_EQ(o.getProperty(0, QB_P_PROPERTIES, ep, QBString(), false), QBEvalStatus::kOk);
  ASSERT_EQ(ep.kind, QB_VALUE_ARRAY);
  EXPECT_EQ(ep.array->getElementCount(), 14u);
  auto value = [&ep](const char* key) {
    QBElement* e = ep.array->lookupElement(QBString::fromCString(key), false, false);
    return e == nullptr ? std::string("<none>") : text_of(e->getText());
  };
  EXPECT_EQ(value("name"), "home");
  EXPECT_EQ(value("id"), "20");
  EXPECT_EQ(value("threeD"), "true");
  EXPECT_EQ(value("marked"), "");
  EXPECT_TRUE(QBexecerrors.isEmpty());

  // Setting the array sets each property its key names.
  QBVariable* values = new QBVariable;
  values->setElement(QBString::fromCString("altId"), QBString::fromCString("9"));
  values->setElement(QBString::fromCString("threed"), QBString::fromCString("false"));
  values->setElement(QBString::fromCString("nonsense"), QBString::fromCString("1"));
  values->setElement(QBString::fromCString("width"), QBString::fromCString("bad"));
  QBExecPoint in;
  in.setArray(values, true);
  ASSERT_EQ(o.setProperty(0, QB_P_PROPERTIES, in, QBString(), QBString(), false), QBEvalStatus::kOk);
  EXPECT_EQ(o.getAltId(), 9);
  EXPECT_EQ(o.getFlags() & QB_FLAG_THREE_D, 0u);
  EXPECT_TRUE(QBexecerrors.isEmpty());

  // A bare QBObject puts no array into the execpoint, so the text it came with survives.
  QBObject plain;
  QBExecPoint untouched;
  untouched.copyString("kept", 4);
  plain.propertyArray(untouched);
  EXPECT_EQ(text_of(untouched.getString()), "kept");
}

}  // namespace
