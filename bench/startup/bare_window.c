/* The start-up benchmark's yardstick: a plain WebKitGTK window of the program's size, with
 * WebKit's default settings, that shows one folder's index.html, served as files are (no
 * compression) under a custom secure scheme, and nothing else.
 *   bench_startup_bare FOLDER
 * It prints wall-clock milliseconds since the epoch when its window exists ("window <ms>") and
 * when the page reports the first frame after its load event painted ("painted <ms>"; the page
 * posts to the message handler "bench"), then runs until it is killed, so that its memory can
 * be read after the paint. */
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <stdio.h>

static void print_time(const char *what) {
  printf("%s %.1f\n", what, (double)g_get_real_time() / 1000.0);
  fflush(stdout);
}

static gboolean on_script_message(WebKitUserContentManager *manager, JSCValue *value, gpointer data) {
  (void)manager;
  (void)value;
  (void)data;
  print_time("painted");
  return TRUE;
}

static void serve_file(WebKitURISchemeRequest *request, gpointer folder) {
  char *file = g_build_filename((const char *)folder, webkit_uri_scheme_request_get_path(request), NULL);
  char *contents = NULL;
  gsize length = 0;
  GError *error = NULL;
  if (!g_file_get_contents(file, &contents, &length, &error)) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_free(file);
    return;
  }
  char *content_type = g_content_type_guess(file, (const guchar *)contents, length, NULL);
  char *mime = g_content_type_get_mime_type(content_type);
  GInputStream *stream = g_memory_input_stream_new_from_data(contents, (gssize)length, g_free);
  webkit_uri_scheme_request_finish(request, stream, (gint64)length, mime);
  g_object_unref(stream);
  g_free(mime);
  g_free(content_type);
  g_free(file);
}

static void on_activate(GtkApplication *application, gpointer folder) {
  WebKitWebContext *context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bench", serve_file, folder, NULL);
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bench");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench");

  WebKitUserContentManager *content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "bench", NULL);
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_script_message), NULL);

  GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, NULL));
  g_object_unref(context);
  g_object_unref(content);
  GtkWidget *window = gtk_application_window_new(application);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://localhost/index.html");
  gtk_window_present(GTK_WINDOW(window));
  /* After presenting, as the program logs "Window created" once its window is shown. */
  print_time("window");
}

int main(int argc, char **argv) {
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
