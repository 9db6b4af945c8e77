// A stack document for tests of records and stack files, built by code.
#pragma once

#include <gtest/gtest.h>

#include "core/script/expression.h"
#include "objects/base/object_properties.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"

// A document of every kind of child: three cards of which two share a background,
// a card group on the third, groups inside groups, custom properties and property
// sets on the stack, a card and a group, and a substack with a card of its own.
struct Document {
  static QBGroup* group(QBStack& stack, const char* name, bool background) {
    auto* g = new QBGroup;
    g->setName(name);
    g->setId(stack.newObjectId());
    g->setFlag(!background, QB_GROUP_CARD_GROUP);
    return g;
  }
  static QBCard* card(QBStack& stack, const char* name) {
    auto* c = new QBCard;
    c->setName(name);
    c->setId(stack.newObjectId());
    stack.appendCard(c);
    return c;
  }
  static void customize(QBObject& object, const char* keys) {
    EXPECT_EQ(object.setPropertyText(QB_P_CUSTOM_KEYS, QBString::fromCString(keys)), QBEvalStatus::kOk);
    EXPECT_EQ(object.setPropertyText(QB_P_CUSTOM_PROPERTY_SETS, QBString::fromCString("colors\nsizes")),
              QBEvalStatus::kOk);
  }
  static void build(QBStack& stack) {
    stack.setName("Main");
    stack.setTitle("The document");
    customize(stack, "author\nversion");
    QBCard* one = card(stack, "one");
    QBCard* two = card(stack, "two");
    QBCard* three = card(stack, "three");
    customize(*two, "visited");
    QBGroup* shared = group(stack, "shared background", true);
    QBGroup* inner = group(stack, "inner", false);
    inner->addControl(group(stack, "innermost", false));
    shared->addControl(inner);
    customize(*inner, "depth");
    QBGroup* other = group(stack, "second background", true);
    QBGroup* own = group(stack, "card group", false);
    own->addControl(group(stack, "in card group", false));
    for (QBGroup* g : {shared, other, own}) stack.addControl(g);
    one->addControl(shared);
    one->addControl(other);
    two->addControl(shared);
    three->addControl(own);
    three->addControl(other);
    auto* sub = new QBStack;
    sub->setName("Sub");
    QBCard* subcard = card(*sub, "sub card");
    QBGroup* subgroup = group(*sub, "sub group", false);
    sub->addControl(subgroup);
    subcard->addControl(subgroup);
    stack.addSubstack(sub);
  }
};
