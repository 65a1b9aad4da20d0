/*
 * Filters every context menu WebKit is about to show down to editing, spelling, input and copy
 * actions. It then removes the separators left stranded by that filtering, and suppresses the menu
 * entirely when nothing remains.
 */
#include "shell/page_menu.hpp"

namespace tervalo::shell {
namespace {

// The kept actions are clipboard and selection editing, input methods, Unicode and emoji entry,
// spelling and grammar suggestions, and copying a link, an image or an image address; every other
// stock action is removed.
bool is_offered(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
      return true;
    default:
      return false;
  }
}

// Removes the items that are not offered, and the separators that would then stand at either
// end or next to each other.
void keep_offered_items(WebKitContextMenu* menu) {
  // Iterates over a copy, since removing items changes the menu's own list.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  // after_item records that an offered item was kept; pending_separator is a separator kept after
  // it, which is removed again if no offered item follows.
  bool after_item = false;
  WebKitContextMenuItem* pending_separator = nullptr;
  for (GList* node = items; node != nullptr; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    if (webkit_context_menu_item_is_separator(item)) {
      // A separator before any kept item, or one right after an already kept separator, is
      // removed. Tracing [sep, Copy, sep, Reload, sep, Paste] keeps Copy, the second separator and
      // Paste.
      if (!after_item || pending_separator != nullptr) {
        webkit_context_menu_remove(menu, item);
      } else {
        pending_separator = item;
      }
      continue;
    }
    if (!is_offered(webkit_context_menu_item_get_stock_action(item))) {
      webkit_context_menu_remove(menu, item);
      continue;
    }
    after_item = true;
    pending_separator = nullptr;
  }
  // A separator that no kept item followed would end the menu, so it goes.
  if (pending_separator != nullptr) webkit_context_menu_remove(menu, pending_separator);
  g_list_free(items);
}

// Returning TRUE marks the signal as handled, which stops WebKit from showing any menu.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer) {
  keep_offered_items(menu);
  // Nothing left: no menu at all rather than an empty one.
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace

void offer_editing_menu_only(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace tervalo::shell
