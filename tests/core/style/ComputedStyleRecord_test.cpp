/*
 * Checks how ComputedStyle stores its values as well as what it answers. Inherited values live in
 * a block that a child shares with its parent until one of them is written, while less common
 * values live in a list of entries keyed by RareDataKind. Many tests therefore compare block
 * pointers, entry counts and buffer capacities, since an unneeded copy would not show in the
 * values themselves. Later tests cover display adjustment, filter and border queries, logical
 * markers, the text dump and the caching of pseudo-element styles. The pseudo-element test
 * installs a resolver and counts its calls in a file-level variable, so it resets both.
 */
#include "StyleTestSupport.h"

#include "core/style/ComputedStyleDump.h"
#include "core/style/CounterStyle.h"
#include "core/style/FilterFunction.h"

#include <gc.h>

using namespace StyleTest;

namespace {

class ComputedStyleRecordTest : public StyleFixture { };

TEST_F(ComputedStyleRecordTest, AStyleWithoutSharedBlockAnswersTheDefaults)
{
    ComputedStyle* style = new ComputedStyle;
    // The getters below are meant to be answered with no block present, so the test stops here if
    // a new style already has one.
    ASSERT_EQ(style->sharedData(), nullptr);
    EXPECT_EQ(lengthText(style->strokeWidth()), "1px");
    EXPECT_EQ(style->strokeMiterLimit(), 4);
    EXPECT_EQ(style->fillOpacity(), 1);
    EXPECT_EQ(style->strokeOpacity(), 1);
    EXPECT_EQ(style->pointerEvents(), 1u);
    EXPECT_EQ(style->listStyleType(), CounterStyle::disc());
    EXPECT_TRUE(style->listStyleImageURL()->isEmpty());
    EXPECT_EQ(style->fill()->color, Color(0, 0, 0, 255));
    EXPECT_EQ(style->stroke()->color, Color::transparent());
    EXPECT_EQ(style->strokeLineJoin(), 2);
    EXPECT_EQ(lengthText(style->letterSpacing()), "0px");
    // A block made from nothing holds the same defaults.
    ComputedStyleSharedData* block = style->ensureUniqueSharedData();
    // From here the block's own members are read, not the getters, because a getter could still
    // answer from its built-in default and hide a wrongly filled block.
    EXPECT_EQ(block->m_strokeMiterLimit, 4);
    EXPECT_EQ(block->m_listStyleType, CounterStyle::disc());
    // Bits 14 to 17 of the flags are read directly, so moving that field within the word breaks
    // this line even when the getters still agree. The expected 1 is the value pointerEvents()
    // gave without a block.
    EXPECT_EQ((block->m_flags >> 14) & 15, 1u);
    // Fresh non-inherited flags: align-items, align-self and align-content
    // stretch, line-height normal.
    EXPECT_EQ(style->alignItems(), 6u);
    EXPECT_EQ(style->alignSelf(), 6u);
    EXPECT_EQ(style->alignContent(), 5u);
    EXPECT_EQ(lengthText(style->lineHeight()), "-10000%");
}

TEST_F(ComputedStyleRecordTest, TwoSharedWritesCopyTheBlockOnceAndLeaveTheParentAlone)
{
    ComputedStyle* parent = new ComputedStyle;
    parent->setTextIndent(pxLength(5));
    const ComputedStyleSharedData* parentBlock = parent->sharedData();
    // Inheriting hands over the parent's block pointer and copies nothing. The child does not own
    // that block, so its first real write has to copy it.
    ComputedStyle* child = ComputedStyle::createInheriting(*parent);
    EXPECT_EQ(child->sharedData(), parentBlock);
    EXPECT_FALSE(child->ownsSharedData());

    child->setWordSpacing(pxLength(2));
    // The pointer is taken between the two writes. The first write must change it away from the
    // parent's block, and the second must keep it, because by then the child owns its copy.
    const ComputedStyleSharedData* copied = child->sharedData();
    child->setTextIndent(pxLength(3));
    EXPECT_NE(copied, parentBlock);
    EXPECT_EQ(child->sharedData(), copied);
    EXPECT_EQ(lengthText(child->textIndent()), "3px");
    EXPECT_EQ(lengthText(parent->textIndent()), "5px");
    // The child wrote 2px here, so 0px in the parent shows that the write went into the copy and
    // not into the shared block.
    EXPECT_EQ(lengthText(parent->wordSpacing()), "0px");
    EXPECT_EQ(parent->sharedData(), parentBlock);
}

TEST_F(ComputedStyleRecordTest, SharedLengthSettersCopyOnlyForARealChange)
{
    // One setter call on a style that has no block. makesBlock is false when the value equals the
    // default, so that nothing needs storing. Unit and number both count: letter-spacing 0px
    // equals its default, but a border-spacing of 0% makes a block although it is also zero, and a
    // stroke width of 1em differs from the default 1px.
    struct Case {
        const char* name;
        void (ComputedStyle::*setter)(const Length&);
        Length value;
        bool makesBlock;
    } cases[] = {
        { "letter-spacing 0px", &ComputedStyle::setLetterSpacing, pxLength(0), false },
        { "letter-spacing 1px", &ComputedStyle::setLetterSpacing, pxLength(1), true },
        { "stroke-width 1px", &ComputedStyle::setStrokeWidth, pxLength(1), false },
        { "stroke-width 1em", &ComputedStyle::setStrokeWidth, emLength(1), true },
        { "text-indent 0px", &ComputedStyle::setTextIndent, pxLength(0), false },
        { "border-spacing 0%", &ComputedStyle::setBorderSpacingVertical, percentLength(0), true },
    };
    for (const Case& c : cases) {
        // Each row needs a fresh style, because a block left by an earlier row would make every
        // later row look as if it had copied.
        ComputedStyle* style = new ComputedStyle;
        (style->*c.setter)(c.value);
        EXPECT_EQ(style->sharedData() != nullptr, c.makesBlock) << c.name;
    }
}

TEST_F(ComputedStyleRecordTest, TextShadowsAreCopiedIntoABufferOfTheirOwn)
{
    // The offsets become 1px, 2px and 3px, so the element at index 2 can be recognised in the copy
    // by its 3px.
    ShadowData shadows[3];
    for (int i = 0; i < 3; ++i)
        shadows[i].offsetX = pxLength(static_cast<float>(i + 1));
    ComputedStyle* parent = new ComputedStyle;
    TextShadowVector::assign(*parent, shadows, 3);
    ComputedStyle* child = ComputedStyle::createInheriting(*parent);
    // Any shared write will do here: its purpose is to make the child copy the whole block,
    // shadows included.
    child->setWordSpacing(pxLength(4));
    ASSERT_NE(child->sharedData(), parent->sharedData());
    EXPECT_EQ(child->sharedData()->m_textShadow.size(), 3u);
    // Three shadows sit in a buffer with room for four, so the capacity of the copy is not simply
    // its element count.
    EXPECT_EQ(child->sharedData()->m_textShadow.capacity(), 4u);
    // Different element addresses prove that the buffer itself was copied. If only its pointer
    // were, a change to the child's shadows would show in the parent.
    EXPECT_NE(child->textShadowAt(0), parent->textShadowAt(0));
    EXPECT_EQ(lengthText(child->textShadowAt(2)->offsetX), "3px");

    // No shadows: the copy has no buffer. Assigning none to a style
    // without a block makes none; an equal list copies nothing.
    ComputedStyle* plain = new ComputedStyle;
    TextShadowVector::assign(*plain, shadows, 0);
    EXPECT_EQ(plain->sharedData(), nullptr);
    // This write gives the style a block with an empty shadow list. Without it the child would
    // inherit no block and there would be no copy to examine.
    plain->setWordSpacing(pxLength(1));
    EXPECT_EQ(ComputedStyle::createInheriting(*plain)->ensureUniqueSharedData()->m_textShadow.capacity(), 0u);
    const ComputedStyleSharedData* before = parent->sharedData();
    ComputedStyle* sharing = ComputedStyle::createInheriting(*parent);
    TextShadowVector::assign(*sharing, shadows, 3);
    EXPECT_EQ(sharing->sharedData(), before);
}

TEST_F(ComputedStyleRecordTest, BoxShadowListsCompareEveryField)
{
    ShadowData shadow;
    shadow.offsetX = pxLength(1);
    ComputedStyle* style = new ComputedStyle;
    // The pointer is valid but the count is 0. The count decides, so no entry is made.
    style->setBoxShadow(&shadow, 0);
    EXPECT_EQ(style->rareDataCount(), 0u);
    style->setBoxShadow(&shadow, 1);
    auto* list = style->rareRecord<ShadowVector>(RareDataKind::BoxShadow);
    ASSERT_NE(list, nullptr);
    // The address of the first element is kept because a fresh copy of an equal list would have
    // equal values, and only the address would tell them apart.
    ShadowData* buffer = &list->shadows[0];
    style->setBoxShadow(&shadow, 1);
    EXPECT_EQ(&list->shadows[0], buffer) << "an equal list is not copied again";
    // A changed spread is stored although offsets, blur and colour agree.
    ShadowData spread = shadow;
    spread.spread = pxLength(6);
    style->setBoxShadow(&spread, 1);
    // The record fetched earlier is still the one in use: storing the changed list updates it in
    // place, so list need not be looked up again.
    EXPECT_EQ(lengthText(list->shadows[0].spread), "6px");
}

TEST_F(ComputedStyleRecordTest, EveryKindOfTheTableGetsOneEntryWithItsDefault)
{
    ComputedStyle* style = new ComputedStyle;
    size_t used = 0;
    // Walks the kind table by index. Kinds marked Unused have no payload to create and are
    // skipped; each other kind is requested twice, and the second request must return the same
    // payload and leave the count unchanged.
    for (int32_t kind = 0; kind < kRareDataKindCount; ++kind) {
        const RareDataKindInfo& info = kRareDataKinds[kind];
        if (info.payload == RareDataPayload::Unused)
            continue;
        ++used;
        void* first = style->ensureRareData(static_cast<RareDataKind>(kind));
        void* again = style->ensureRareData(static_cast<RareDataKind>(kind));
        EXPECT_NE(first, nullptr) << info.name;
        EXPECT_EQ(first, again) << info.name;
        EXPECT_EQ(style->rareDataCount(), used) << info.name;
        EXPECT_EQ(style->findRareData(static_cast<RareDataKind>(kind))->kind, kind);
        // For this payload the returned pointer addresses a Length, which has to be of type Calc
        // from the start, before anything is assigned to it.
        if (info.payload == RareDataPayload::InlineLengthCalc) {
            EXPECT_EQ(static_cast<Length*>(first)->type(), Length::Calc) << info.name;
        }
    }
    // Pins how many kinds are in use, so adding or retiring a kind means changing this number as
    // well.
    EXPECT_EQ(used, 81u);
    // Spot checks of record defaults.
    auto* border = style->rareRecord<BorderData>(RareDataKind::Border);
    EXPECT_EQ(lengthText(border->sides[BorderData::Left].width), "3px");
    EXPECT_EQ(border->sides[BorderData::Left].color, Color(0, 0, 0, 255));
    // A logical border side starts with an auto width, unlike the 3px of a physical side above.
    // Padding and inset differ in the same way, 0px against auto.
    EXPECT_EQ(lengthText(style->rareRecord<LogicalBorderSide>(RareDataKind::BorderInlineEnd)->side.width), "auto");
    EXPECT_EQ(lengthText(style->rareRecord<PaddingBox>(RareDataKind::Padding)->sides[0]), "0px");
    EXPECT_EQ(lengthText(style->rareRecord<InsetBox>(RareDataKind::Inset)->sides[0]), "auto");
    EXPECT_EQ(lengthText(style->rareRecord<ObjectFitData>(RareDataKind::ObjectFit)->objectPositionX), "50%");
    EXPECT_EQ(style->rareRecord<TextOverflowData>(RareDataKind::TextOverflow)->value, 1u);
    EXPECT_EQ(lengthText(style->rareRecord<OutlineData>(RareDataKind::Outline)->width), "3px");
}

TEST_F(ComputedStyleRecordTest, RemovingEntriesKeepsOrderAndShrinks)
{
    ComputedStyle* style = new ComputedStyle;
    *style->ensureLength(RareDataKind::Width) = pxLength(1);
    // The first entry allocates room for two. Removing the last entry gives up the storage as
    // well, so the capacity returns to 0 and not to 2.
    EXPECT_EQ(style->rareDataCapacity(), 2u);
    style->removeRareData(RareDataKind::Width);
    EXPECT_EQ(style->rareDataCount(), 0u);
    EXPECT_EQ(style->rareDataCapacity(), 0u);

    *style->ensureLength(RareDataKind::Width) = pxLength(1);
    *style->ensureLength(RareDataKind::Height) = pxLength(2);
    *style->ensureLength(RareDataKind::RowGap) = pxLength(3);
    // Taking out the middle entry must move RowGap from index 2 to index 1 and leave Width at 0.
    // The removal of Opacity, which was never added, must change nothing.
    style->removeRareData(RareDataKind::Height);
    style->removeRareData(RareDataKind::Opacity);
    ASSERT_EQ(style->rareDataCount(), 2u);
    EXPECT_EQ(style->rareDataAt(0).kind, static_cast<int32_t>(RareDataKind::Width));
    EXPECT_EQ(style->rareDataAt(1).kind, static_cast<int32_t>(RareDataKind::RowGap));

    int marker = 0;
    // Any non-null address serves as payload, since nothing here reads through it. Replacing with
    // null removes the entry and does not store a null payload.
    style->replaceRareData(RareDataKind::WillChange, &marker);
    style->replaceRareData(RareDataKind::WillChange, nullptr);
    EXPECT_EQ(style->findRareData(RareDataKind::WillChange), nullptr);
    Length clip[4] = { pxLength(1), pxLength(2), pxLength(3), pxLength(4) };
    style->setClip(clip);
    EXPECT_EQ(lengthText(style->rareRecord<ClipRect>(RareDataKind::Clip)->sides[3]), "4px");
    // A null rectangle likewise removes the clip entry.
    style->setClip(nullptr);
    EXPECT_EQ(style->findRareData(RareDataKind::Clip), nullptr);
}

TEST_F(ComputedStyleRecordTest, DisplayAdjustment)
{
    using S = ComputedStyle;
    // Input style values and the outcome after adjustment. An absolute or fixed position turns the
    // display into its block form and drops the float, so Absolute with FloatLeft and Inline ends
    // as Block and FloatNone. A float alone also makes the display block-level but is kept, and
    // DisplayNone stays as it is. The input and button rows become InlineBlock, even from
    // TableRow, unless positioning applies: the absolute input ends as Block.
    struct Case {
        const char* element;
        uint32_t position;
        uint32_t floating;
        uint32_t display;
        uint32_t expectedDisplay;
        uint32_t expectedFloat;
    } cases[] = {
        { "div", S::Absolute, S::FloatLeft, S::Inline, S::Block, S::FloatNone },
        { "div", S::Fixed, S::FloatNone, S::InlineFlex, S::Flex, S::FloatNone },
        { "div", S::Static, S::FloatLeft, S::InlineTable, S::Table, S::FloatLeft },
        { "div", S::Static, S::FloatRight, S::TableCell, S::Block, S::FloatRight },
        { "div", S::Static, S::FloatLeft, S::DisplayNone, S::DisplayNone, S::FloatLeft },
        { "div", S::Static, S::FloatNone, S::Inline, S::Inline, S::FloatNone },
        { "input", S::Static, S::FloatNone, S::Inline, S::InlineBlock, S::FloatNone },
        { "input", S::Static, S::FloatNone, S::TableRow, S::InlineBlock, S::FloatNone },
        { "button", S::Relative, S::FloatNone, S::InlineTable, S::InlineBlock, S::FloatNone },
        { "input", S::Absolute, S::FloatNone, S::Inline, S::Block, S::FloatNone },
        { "html", S::Static, S::FloatNone, S::Inline, S::Block, S::FloatNone },
        { nullptr, S::Static, S::FloatNone, S::InlineGrid, S::InlineGrid, S::FloatNone },
    };
    for (const Case& c : cases) {
        // The row without a name passes a null element, so the adjustment must also work when
        // there is no element to ask about; InlineGrid then stays unchanged.
        Element* target = c.element ? element(c.element) : nullptr;
        ComputedStyle* style = new ComputedStyle;
        style->setPosition(c.position);
        style->setFloating(c.floating);
        style->setDisplay(c.display);
        // Position, float and display have to be set before this call, because it derives the
        // final display and float from them.
        style->arrangeStyleValues(nullptr, target);
        std::string name = std::string(c.element ? c.element : "(none)") + " display " + std::to_string(c.display);
        EXPECT_EQ(style->display(), c.expectedDisplay) << name;
        EXPECT_EQ(style->floating(), c.expectedFloat) << name;
        // The value from before the adjustment stays available, also in rows where display() now
        // answers something else.
        EXPECT_EQ(style->originalDisplay(), c.display) << name;
    }
    // Layout's forced blockification.
    ComputedStyle* style = new ComputedStyle;
    style->setDisplay(S::InlineBlock);
    // The style has neither a float nor an absolute position, so the true argument alone turns
    // InlineBlock into Block.
    style->adjustDisplayIfNeeded(nullptr, true);
    EXPECT_EQ(style->display(), S::Block);
}

TEST_F(ComputedStyleRecordTest, FilterAndBorderQueries)
{
    auto filterOf = [](std::initializer_list<FilterFunction*> functions) {
        // The list is built in collector memory because the style keeps a bare pointer to it after
        // the lambda has returned.
        auto* list = new (GC_MALLOC(sizeof(FilterFunctionList))) FilterFunctionList(functions);
        auto* style = new ComputedStyle;
        style->replaceRareData(RareDataKind::Filter, list);
        return style;
    };
    EXPECT_FALSE(filterOf({})->hasFilter());
    // hasFilter() only asks whether the list has entries, so a zero blur counts.
    // hasEffectiveFilter() looks into the entries: zero radii in px, % or em have no effect, but
    // one unsupported function beside them is enough for true.
    EXPECT_TRUE(filterOf({ new BlurFilterFunction(pxLength(0)) })->hasFilter());
    EXPECT_FALSE(filterOf({ new BlurFilterFunction(pxLength(0)) })->hasEffectiveFilter());
    EXPECT_FALSE(filterOf({ new BlurFilterFunction(percentLength(0)), new BlurFilterFunction(emLength(0)) })->hasEffectiveFilter());
    EXPECT_TRUE(filterOf({ new BlurFilterFunction(pxLength(0)), new UnsupportedFilterFunction(FilterGrayscale) })->hasEffectiveFilter());
    EXPECT_TRUE(filterOf({ new BlurFilterFunction(pxLength(2)) })->hasEffectiveFilter());
    // A default-constructed Length is not taken for a zero radius, so this blur counts as
    // effective.
    EXPECT_TRUE(filterOf({ new BlurFilterFunction(Length()) })->hasEffectiveFilter());

    ComputedStyle* style = new ComputedStyle;
    // With no border set the answer is false; all four sides must have style 2 before it becomes
    // true, and a single side with another style turns it back.
    EXPECT_FALSE(style->hasAllSolidBorders());
    for (auto setter : { &ComputedStyle::setBorderTopStyle, &ComputedStyle::setBorderRightStyle,
             &ComputedStyle::setBorderBottomStyle, &ComputedStyle::setBorderLeftStyle })
        (style->*setter)(2);
    EXPECT_TRUE(style->hasAllSolidBorders());
    style->setBorderLeftStyle(3);
    EXPECT_FALSE(style->hasAllSolidBorders());
}

TEST_F(ComputedStyleRecordTest, PhysicalSettersMarkTheirLogicalPair)
{
    ComputedStyle* style = new ComputedStyle;
    style->setBorderBlockStartWidth(pxLength(4));
    // A physical width set after a logical one marks both halves of the logical pair. The end half
    // did not exist yet, so it is created only to carry the marker.
    style->setBorderTopWidth(pxLength(2));
    auto* start = style->rareRecord<LogicalBorderSide>(RareDataKind::BorderBlockStart);
    auto* end = style->rareRecord<LogicalBorderSide>(RareDataKind::BorderBlockEnd);
    ASSERT_TRUE(start && end);
    EXPECT_EQ(start->markers[LogicalBorderSide::FirstWidth], 1);
    EXPECT_EQ(end->markers[LogicalBorderSide::FirstWidth], 1);
    EXPECT_EQ(end->widthSpecified, 0) << "the partner is created unset";
    // A logical write that comes later clears both width markers of its side, so the markers tell
    // which of the two kinds of write came last.
    style->setBorderBlockStartWidth(pxLength(5));
    EXPECT_EQ(start->markers[LogicalBorderSide::FirstWidth], 0);
    EXPECT_EQ(start->markers[LogicalBorderSide::SecondWidth], 0);

    // Here no logical margin was set before, so both halves are created by the physical write,
    // marked but not set.
    style->setMarginLeft(pxLength(7));
    auto* inlineStart = style->rareRecord<LogicalLengthData>(RareDataKind::MarginInlineStart);
    auto* inlineEnd = style->rareRecord<LogicalLengthData>(RareDataKind::MarginInlineEnd);
    ASSERT_TRUE(inlineStart && inlineEnd);
    EXPECT_EQ(inlineStart->markers[0], 1);
    EXPECT_EQ(inlineEnd->markers[0], 1);
    EXPECT_EQ(inlineStart->isSet, 0);
    EXPECT_EQ(lengthText(style->marginSide(BoxLengths::Left)), "7px");
    EXPECT_EQ(lengthText(style->marginSide(BoxLengths::Top)), "0px");
}

TEST_F(ComputedStyleRecordTest, DumpShowsFieldsLengthsAndRareEntriesByKind)
{
    ComputedStyle* style = new ComputedStyle;
    style->setDisplay(ComputedStyle::Block);
    style->setFontSize(pxLength(16));
    *style->ensureLength(RareDataKind::Width) = emLength(2);
    style->setPaddingLeft(pxLength(3));
    // The cascaded display is 0 because setDisplay() alone does not record it. Rare entries are
    // not sorted by number, as 18 comes before 17. Setting the left padding also creates the two
    // marked logical entries, which is why four rare lines appear after two setters.
    EXPECT_EQ(dumpComputedStyle(*style),
        "display 1 (cascaded 0) position 0 float 0 overflow 0/0\n"
        "inherited 0x00000000 non-inherited 0x005cc00000000800\n"
        "color #000000ff font-size 16px line-height -10000%\n"
        "shared: defaults\n"
        "rare 12 Width: 2em\n"
        "rare 14 Padding: 0px 0px 0px 3px\n"
        "rare 18 PaddingInlineStart: unset markers 10\n"
        "rare 17 PaddingInlineEnd: unset markers 10\n");
    // A non-default indent gives the style a block of its own, so the shared line changes from
    // "defaults" to a list of fields.
    style->setTextIndent(pxLength(1));
    EXPECT_NE(dumpComputedStyle(*style).find("shared (own): letter-spacing 0px text-indent 1px"), std::string::npos);
}

// Counts the resolutions of pseudo-element styles and gives each content.
int s_pseudoResolutions = 0;
void countingPseudoResolver(Element*, ComputedStyle* style, ComputedStyle*, uint32_t, StyleResolveContext*)
{
    ++s_pseudoResolutions;
    style->addContentText(String::fromASCII("x"));
}

TEST_F(ComputedStyleRecordTest, PseudoStylesResolveOnceAndOnlyWithRules)
{
    // The resolver is installed through a free function and not on one style, so it is set back to
    // null at the end to keep it from running in later tests.
    setPseudoElementStyleResolver(countingPseudoResolver);
    s_pseudoResolutions = 0;
    ComputedStyle* style = styleWithFontSize(div, 16);
    // Without the rule bit for this kind the answer is null and the resolver is not called at all,
    // which the zero count confirms.
    EXPECT_EQ(style->pseudoStyle(div, ComputedStyle::Before, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(s_pseudoResolutions, 0);

    style->setHasPseudoStyleRules(ComputedStyle::Before, true);
    // The first request resolves and stores the style; the second must return the same pointer
    // with the count still at 1.
    ComputedStyle* before = style->pseudoStyle(div, ComputedStyle::Before, nullptr, nullptr, nullptr);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(style->pseudoStyle(div, ComputedStyle::Before, nullptr, nullptr, nullptr), before);
    EXPECT_EQ(s_pseudoResolutions, 1);
    EXPECT_EQ(before->pseudoKind(), ComputedStyle::Before);
    // This lookup reads the cache only, so a kind that was never requested gives null and no
    // resolution.
    EXPECT_EQ(style->cachedPseudoStyle(ComputedStyle::After), nullptr);
    // Kind 5 shares the first-line bit.
    style->setHasPseudoStyleRules(ComputedStyle::FirstLine, true);
    EXPECT_TRUE(style->hasPseudoStyleRules(ComputedStyle::FirstLineInherited));
    setPseudoElementStyleResolver(nullptr);
}

} // namespace
