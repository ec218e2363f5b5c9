/*
 * Asks the X server over Qt's own connection for rectangles in root window coordinates. of()
 * climbs from the widget's native window to the one directly below the root and measures that,
 * while workArea() reads a property of the root and falls back to the root's own geometry. Each
 * request waits for its reply; a missing one makes of() return an empty rectangle.
 */
#include "ServerFrame.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// xcb allocates replies with malloc, so they must be released with free() and not delete.
struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeReply>;

xcb_connection_t *connection()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t *c)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

QRect geometryOnRoot(xcb_connection_t *c, xcb_window_t window, xcb_window_t root)
{
    const Owned<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    const Owned<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
    if (!geometry || !origin)
        return {};
    // The border is drawn outside the window's own size.
    const int border = geometry->border_width;
    // With a border of 2, an origin at x 100 and a width of 300 become x 98 and width 304.
    return QRect(origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                 geometry->height + 2 * border);
}

} // namespace

QRect ServerFrame::of(const QWidget *window)
{
    xcb_connection_t *c = connection();
    // internalWinId() is 0 until a native window exists; winId() would create one as a side
    // effect.
    if (!c || !window->internalWinId())
        return {};
    const xcb_window_t root = rootOf(c);
    auto outermost = xcb_window_t(window->internalWinId());
    for (;;) {
        const Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, outermost), nullptr));
        if (!tree)
            return {};
        if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            break;
        outermost = tree->parent;
    }
    return geometryOnRoot(c, outermost, root);
}

QRect ServerFrame::workArea()
{
    xcb_connection_t *c = connection();
    if (!c)
        return {};
    const xcb_window_t root = rootOf(c);
    static const char name[] = "_NET_WORKAREA";
    // The `true` asks for the atom only if it already exists, so none comes back when no client
    // has ever used the name.
    const Owned<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, true, sizeof name - 1, name), nullptr));
    if (atom && atom->atom != XCB_ATOM_NONE) {
        const Owned<xcb_get_property_reply_t> property(xcb_get_property_reply(
            c, xcb_get_property(c, false, root, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        // Four values of 32 bits make 16 bytes; anything shorter or of another format falls
        // through to the whole screen.
        if (property && property->format == 32 && xcb_get_property_value_length(property.get()) >= 16) {
            // The first desktop's: x, y, width, height.
            const auto *area = static_cast<const quint32 *>(xcb_get_property_value(property.get()));
            return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
        }
    }
    return geometryOnRoot(c, root, root);
}
