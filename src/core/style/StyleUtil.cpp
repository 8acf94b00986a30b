/*
 * Helpers on style values and the node tree, largely independent of each other. The keyword
 * functions index fixed text tables through one checked lookup, and the layer setters forward to
 * the style's background or mask list. The shadow root walk uses an explicit stack in place of
 * recursion, and marking resolvers as changed is built on top of it.
 */
#include "core/style/StyleUtil.h"

#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"

#include "core/dom/Element.h"
#include "core/dom/ShadowRoot.h"
#include "core/style/StyleResolver.h"
#include "core/style/TimingFunction.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace Quendril {

namespace {

// The caller's count is the only bound on the table, so it has to equal the number of texts. A
// code outside it is logged under the operation's name before the process aborts.
String* keywordText(const char* const* texts, uint32_t count, uint32_t code, const char* operation)
{
    if (code >= count) {
        logWithLocation(LogPriorityError, "StyleUtil", operation, __LINE__, "RELEASE_ASSERT_NOT_REACHED");
        abort();
    }
    return String::fromUTF8(texts[code]);
}

} // namespace

String* fontWeightToString(uint32_t weight)
{
    // The position in the table is the code: 4 gives "100" and 12 gives "900". Inserting a text
    // shifts all codes after it, and the count below must change with it.
    static const char* const texts[] = { "normal", "bold", "bolder", "lighter", "100", "200", "300", "400", "500",
        "600", "700", "800", "900" };
    return keywordText(texts, 13, weight, "fontWeightToString");
}

String* fontStyleToString(uint32_t style)
{
    static const char* const texts[] = { "normal", "italic", "oblique" };
    return keywordText(texts, 3, style, "fontStyleToString");
}

String* textTransformToString(uint32_t transform)
{
    static const char* const texts[] = { "none", "capitalize", "uppercase", "lowercase" };
    return keywordText(texts, 4, transform, "textTransformToString");
}

TimingFunction* defaultTimingFunction()
{
    return createCubicBezier(1);
}

void forEachShadowRootInSubtree(Node* node, void (*visit)(ShadowRoot*, void*), void* context)
{
    if (!node)
        return;
    if (auto* root = dynamic_cast<ShadowRoot*>(node))
        visit(root, context);
    // Each entry is a node whose children are still to be walked, or a
    // shadow root to visit before its children. The nodes stay reachable
    // through the tree, which the walk does not change.
    struct Step {
        Node* node;
        bool visitFirst;
    };
    // The start node is pushed without a visit, since a shadow root there was already reported
    // above.
    std::vector<Step> stack { { node, false } };
    while (!stack.empty()) {
        Step step = stack.back();
        stack.pop_back();
        // The cast holds because only entries pushed from shadowRoot() carry visitFirst.
        if (step.visitFirst)
            visit(static_cast<ShadowRoot*>(step.node), context);
        // Taken from the back: the children first to last, then the shadow
        // root of an element with its own subtree.
        if (step.node->isElement()) {
            // Pushed before the children, so it lies under them and is popped once their subtrees
            // are finished.
            if (ShadowRoot* root = static_cast<Element*>(step.node)->shadowRoot())
                stack.push_back({ root, true });
        }
        size_t mark = stack.size();
        for (Node* child = step.node->firstChild(); child; child = child->nextSibling())
            stack.push_back({ child, false });
        // Only the entries added in this step are reversed. Children A, B, C are pushed in that
        // order and become C, B, A, so A is popped first, while the shadow root below the mark
        // stays put.
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }
}

void markStyleResolversDirtyInSubtree(Node* node)
{
    forEachShadowRootInSubtree(
        node, [](ShadowRoot* root, void*) {
            // A root that has no resolver is skipped. The lambda captures nothing, which is what
            // lets it convert to the plain function pointer, and so the context is null.
            if (StyleResolver* resolver = root->styleResolver())
                resolver->setSheetsChanged();
        },
        nullptr);
}

Element* parentElementForRelation(const Node* node)
{
    return node ? node->parentElement() : nullptr;
}

void setBackgroundLayerPositionX(ComputedStyle* style, const Length& position, uint32_t index)
{
    style->ensureBackgroundData()->setPositionX(position, index);
}

void setBackgroundLayerPositionY(ComputedStyle* style, const Length& position, uint32_t index)
{
    style->ensureBackgroundData()->setPositionY(position, index);
}

// Mask layers live in a list of their own, so setting a mask position leaves the background layers
// alone.
void setMaskLayerPositionX(ComputedStyle* style, const Length& position, uint32_t index)
{
    style->ensureMaskLayers()->setPositionX(position, index);
}

void setMaskLayerPositionY(ComputedStyle* style, const Length& position, uint32_t index)
{
    style->ensureMaskLayers()->setPositionY(position, index);
}

} // namespace Quendril
