#include "shell/print_request.hpp"

#include <gtk/gtkunixprint.h>

#include <string>

#include "platform/app_log.hpp"

namespace tervalo::shell {
namespace {

constexpr const char* kFailedKey = "tervalo-print-failed";

// What the web view's print operation does itself rather than leave to the printer.
constexpr auto kDrawnByWebView = static_cast<GtkPrintCapabilities>(
    GTK_PRINT_CAPABILITY_GENERATE_PDF | GTK_PRINT_CAPABILITY_PAGE_SET |
    GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
    GTK_PRINT_CAPABILITY_SCALE);

// The person chose "Print" and waits for the result: the failure is shown, not only logged.
void show_failure(GtkWindow* parent, const char* reason) {
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "Printing failed");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", reason);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_window_destroy), nullptr);
  gtk_window_present(GTK_WINDOW(dialog));
}

void on_print_failed(WebKitPrintOperation* operation, GError* error, gpointer parent) {
  g_object_set_data(G_OBJECT(operation), kFailedKey, GINT_TO_POINTER(1));
  const char* reason = error != nullptr ? error->message : "unknown error";
  write_log_line("ERROR", std::string("Printing failed: ") + reason);
  show_failure(GTK_WINDOW(parent), reason);
}

// Comes after "failed" too.
void on_print_finished(WebKitPrintOperation* operation, gpointer) {
  if (g_object_get_data(G_OBJECT(operation), kFailedKey) == nullptr) {
    write_log_line("SYSTEM", "Printing finished");
  }
  g_object_unref(operation);
}

// The dialog's settings name the printer (or the file) and the pages; the web view draws its
// main frame with them.
void print_with(WebKitWebView* view, GtkWindow* parent, GtkPrintUnixDialog* dialog) {
  WebKitPrintOperation* operation = webkit_print_operation_new(view);
  GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(dialog);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  webkit_print_operation_set_page_setup(operation, gtk_print_unix_dialog_get_page_setup(dialog));
  g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), parent);
  g_signal_connect(operation, "finished", G_CALLBACK(on_print_finished), nullptr);
  webkit_print_operation_print(operation);  // the operation is released when it has finished
}

void on_dialog_response(GtkDialog* dialog, int response, gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  auto* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
  if (response == GTK_RESPONSE_OK && parent != nullptr) {
    write_log_line("SYSTEM", "Printing");
    print_with(view, parent, GTK_PRINT_UNIX_DIALOG(dialog));
  } else {
    write_log_line("SYSTEM", "Printing cancelled");
  }
  gtk_window_destroy(GTK_WINDOW(dialog));
  g_object_unref(view);
}

gboolean on_print_request(WebKitWebView* view, WebKitPrintOperation*, gpointer) {
  auto* parent = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view)));
  GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, parent);
  gtk_print_unix_dialog_set_manual_capabilities(GTK_PRINT_UNIX_DIALOG(dialog), kDrawnByWebView);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), g_object_ref(view));
  gtk_window_present(GTK_WINDOW(dialog));
  write_log_line("SYSTEM", "Print dialog opened");
  return TRUE;  // handled: the web view shows no dialog of its own
}

}  // namespace

void handle_print_requests(WebKitWebView* view) {
  g_signal_connect(view, "print", G_CALLBACK(on_print_request), nullptr);
}

}  // namespace tervalo::shell
