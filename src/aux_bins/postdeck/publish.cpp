/*
 * Carries out an approved post: takes it from the approval store, publishes it to its targets one
 * after another and reports a link or an error text for each. Facebook gets either the local file
 * as an upload or the image URL; Instagram gets a container made from the URL, which a second call
 * then publishes. Both routes return a Graph answer that publish_to reduces to an id and then to a
 * link. A failure fills only its own target's line, so the remaining targets are still tried.
 */
#include "graph_records.h"
#include "local_image.h"
#include "mcp/tool_result.h"
#include "media_type.h"
#include "platform/graph_api.h"
#include "targets.h"
#include "tools.h"

#include "base/text_or.h"

namespace postdeck {
namespace {

// Two calls in fixed order: the first creates a container holding image and caption, the second
// publishes it by its id. Only the second answer is returned, so the id that publish_to reads is
// not the container's.
GraphResult publish_to_instagram(MetaSocialApi& graph, const PendingPost& post, const Target& target) {
  if (post.image_url.empty()) {
    return std::unexpected(std::string(
        "Instagram necesita una dirección pública de la imagen; el archivo local solo se puede publicar en Facebook "
        "por ahora"));
  }
  auto media_path = target_path(target, "media");
  if (!media_path) return std::unexpected(media_path.error());
  auto container = graph.request(
      Method::post, *media_path,
      {{"image_url", post.image_url}, {"caption", post.caption}, {"access_token", target.page_access_token}});
  if (!container) return container;
  auto container_id = created_object_id(*container);
  if (!container_id) return std::unexpected(std::string("Meta no devolvió el id del contenedor de Instagram"));
  auto publish_path = target_path(target, "media_publish");
  if (!publish_path) return std::unexpected(publish_path.error());
  return graph.request(Method::post, *publish_path,
                       {{"creation_id", std::move(*container_id)}, {"access_token", target.page_access_token}});
}

// The file opened is the one the preview named; the upload keeps the name it was given by.
GraphResult upload_to_facebook(MetaSocialApi& graph, const PendingPost& post, const Target& target,
                               const std::string& image_path) {
  // Read again for each Facebook target, with the identity check repeated each time. A file that
  // changes between two targets therefore fails the later one while the earlier post stays up.
  auto bytes = read_local_image(LocalImage{post.image_file, post.image_identity});
  if (!bytes) return std::unexpected(bytes.error());
  auto photos_path = target_path(target, "photos");
  if (!photos_path) return std::unexpected(photos_path.error());
  // Name and type come from the path as given, not from the resolved one: a link "foto.jpg"
  // leading to "/data/1234" is still announced as foto.jpg with image/jpeg.
  UploadFile file{upload_file_name(image_path), image_content_type(image_path), std::move(*bytes)};
  return graph.post_file(*photos_path, file, {{"caption", post.caption}, {"access_token", target.page_access_token}});
}

GraphResult publish_to_facebook(MetaSocialApi& graph, const PendingPost& post, const Target& target) {
  // With both a file and a URL the file wins here, which matches the image line the preview shows
  // for Facebook.
  if (post.image_path) return upload_to_facebook(graph, post, target, *post.image_path);
  auto photos_path = target_path(target, "photos");
  if (!photos_path) return std::unexpected(photos_path.error());
  return graph.request(
      Method::post, *photos_path,
      {{"url", post.image_url}, {"caption", post.caption}, {"access_token", target.page_access_token}});
}

// A failed or empty lookup falls back to a link built from the id.
std::string permalink_of(MetaSocialApi& graph, const Target& target, const std::string& published_id) {
  const bool instagram = target.platform == Platform::Instagram;
  auto path = object_path(published_id);  // an unusable id only costs the lookup
  // Starts out as a failure so that an unusable path skips the request and lands in the fallback
  // below; its empty text is never shown.
  GraphResult answer = std::unexpected(std::string());
  if (path) {
    answer = graph.request(
        Method::get, *path,
        {{"fields", instagram ? "permalink" : "permalink_url"}, {"access_token", target.page_access_token}});
  }
  if (answer) {
    if (auto links = decode_permalink_response(*answer)) {
      const auto& link = instagram ? links->permalink : links->permalink_url;
      if (link) return *link;
    }
  }
  if (instagram) {
    return platform::graph::web_base_url("HALVORA_INSTAGRAM_WEB_BASE_URL", "https://www.instagram.com") + "/p/" +
           published_id;
  }
  return platform::graph::web_base_url("HALVORA_FACEBOOK_WEB_BASE_URL", "https://www.facebook.com") + "/" +
         published_id;
}

base::TextOr publish_to(MetaSocialApi& graph, const PendingPost& post, const Target& target) {
  auto answer = target.platform == Platform::Instagram ? publish_to_instagram(graph, post, target)
                                                       : publish_to_facebook(graph, post, target);
  if (!answer) return std::unexpected(answer.error());
  auto ids = decode_post_id_response(*answer);
  if (!ids) return std::unexpected("respuesta inesperada al publicar en Meta: " + ids.error());
  // An answer may carry both ids, and post_id wins: {"id": "7", "post_id": "1_9"} gives "1_9". The
  // plain id serves when post_id is absent.
  const std::optional<std::string>& published_id = ids->post_id ? ids->post_id : ids->id;
  if (!published_id) return std::unexpected(std::string("Meta no devolvió el id de la publicación"));
  return permalink_of(graph, target, *published_id);
}

}  // namespace

mcp::ToolResult meta_social_publish(Publishing& publishing, const mcp::Confirmable<std::string>& call) {
  MetaSocialApi& graph = publishing.graph;
  const std::string* approval_id = &call.inputs;
  if (!call.confirm) {
    return mcp::text_error(
        "publicación no ejecutada: falta confirm=true después de la aprobación explícita del preview (approval_id=" +
        *approval_id + ")");
  }
  // Reached only once confirm is true, so an unconfirmed call leaves the store untouched and the
  // approval can still be used.
  auto post = publishing.store.take_unexpired(*approval_id);
  if (!post)
    return mcp::text_error("esta aprobación ya fue usada, cancelada o expiró; prepará la publicación de nuevo");

  std::string text = "Resultado de publicación orgánica de Meta (approval_id=" + *approval_id + "):\n";
  for (const Target& target : post->targets) {
    auto outcome = publish_to(graph, *post, target);
    text += "• " + target_title(target) +
            (outcome ? " — publicado: " + *outcome : " — no publicado: " + outcome.error()) + "\n";
  }
  return mcp::text_result(std::move(text));
}

}  // namespace postdeck
