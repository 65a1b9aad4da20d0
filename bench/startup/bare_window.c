/* The start-up benchmark's yardstick: a plain WebKitGTK window of the program's size that loads
 * one page from a folder, with nothing else. It prints the milliseconds since its own start when
 * the window exists and when the page's load event has fired:
 *   bare_window DIR  ->  "window <ms>" and "load <ms>" on standard output, then it keeps running
 * until it is killed, so that its memory can be read after the load. */
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <stdio.h>

static gint64 started_us;

static double elapsed_ms(void) { return (double)(g_get_monotonic_time() - started_us) / 1000.0; }

static gboolean on_script_message(WebKitUserContentManager *manager, JSCValue *value,
                                  gpointer data) {
  (void)manager;
  (void)value;
  (void)data;
  printf("load %.1f\n", elapsed_ms());
  fflush(stdout);
  return TRUE;
}

static void on_activate(GtkApplication *application, gpointer folder) {
  WebKitUserContentManager *content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "bench", NULL);
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_script_message), NULL);
  /* The page's load event, reported the way the program's page reports it: a script message. */
  WebKitUserScript *script = webkit_user_script_new(
      "window.addEventListener('load', () => window.webkit.messageHandlers.bench.postMessage('load'));",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, NULL));
  g_object_unref(content);
  GtkWidget *window = gtk_application_window_new(application);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
  gtk_window_set_child(GTK_WINDOW(window), view);
  printf("window %.1f\n", elapsed_ms());
  fflush(stdout);

  char *uri = g_filename_to_uri((const char *)folder, NULL, NULL);
  char *page = g_strconcat(uri, "/index.html", NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), page);
  g_free(page);
  g_free(uri);
  gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char **argv) {
  started_us = g_get_monotonic_time();
  if (argc != 2) {
    fprintf(stderr, "usage: bench_startup_bare FOLDER-WITH-index.html\n");
    return 2;
  }
  GtkApplication *application = gtk_application_new("org.example.bare-window", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), argv[1]);
  int status = g_application_run(G_APPLICATION(application), 0, NULL);
  g_object_unref(application);
  return status;
}
