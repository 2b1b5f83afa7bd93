#include <algorithm>

#include "arguments.h"
#include "local_image.h"
#include "mcp/arguments.h"
#include "mcp/tool_result.h"
#include "targets.h"
#include "tools.h"

namespace postdeck {
namespace {

std::vector<Target> selected_targets(std::vector<Target> targets, const std::vector<std::string>& ids) {
  std::vector<Target> kept;
  for (Target& target : targets) {
    if (std::find(ids.begin(), ids.end(), target.id) != ids.end()) kept.push_back(std::move(target));
  }
  return kept;
}

bool has_platform(const PendingPost& post, Platform platform) {
  return std::any_of(post.targets.begin(), post.targets.end(),
                     [platform](const Target& target) { return target.platform == platform; });
}

// The "Imagen" lines: what each target of this post receives. A local file is
// named by the path that is opened. Facebook uploads the local file when there
// is one and Instagram can only take the URL, so with both each platform of
// the post gets its own line.
std::string image_lines(const PendingPost& post) {
  if (!post.image_path) return "Imagen: " + post.image_url + "\n";
  const std::string local_file = "archivo local " + post.image_file;
  if (post.image_url.empty()) return "Imagen: " + local_file + "\n";
  std::string lines;
  if (has_platform(post, Platform::Facebook)) {
    lines += std::string("Imagen (") + platform_word(Platform::Facebook) + "): " + local_file + "\n";
  }
  if (has_platform(post, Platform::Instagram)) {
    lines += std::string("Imagen (") + platform_word(Platform::Instagram) + "): " + post.image_url + "\n";
  }
  return lines;
}

std::string preview(const PendingPost& post, const std::string& approval_id) {
  std::string destinations;
  for (const Target& target : post.targets) {
    if (!destinations.empty()) destinations += ", ";
    destinations += target_title(target);
  }
  return "PREVIEW — publicación orgánica de Meta\n"
         "\n"
         "Destino(s): " +
         destinations +
         "\n"
         "Texto:\n" +
         post.caption + "\n" + image_lines(post) +
         "\n"
         "Nada se publicó todavía. Mostrale este preview al usuario y, solo si lo aprueba explícitamente, llamá "
         "meta_social_publish con approval_id=\"" +
         approval_id + "\" y confirm=true.";
}

}  // namespace

std::expected<PreparePostInputs, std::string> prepare_post_inputs(const nlohmann::json& arguments) {
  PendingPost post;
  auto caption = mcp::required_str(arguments, "caption");
  if (!caption) return std::unexpected(caption.error());
  post.caption = std::move(*caption);

  if (const std::string* image_url = mcp::string_argument(arguments, "image_url")) post.image_url = trimmed(*image_url);

  if (const std::string* image_path = mcp::string_argument(arguments, "image_path")) {
    std::string path = trimmed(*image_path);
    if (!path.empty()) {
      // Symbolic links are followed: a link to an image is as good as the image,
      // and the preview names the file it leads to.
      auto image = check_local_image(path);
      if (!image) return std::unexpected(image.error());
      post.image_path = std::move(path);
      post.image_file = std::move(image->path);
      post.image_identity = image->identity;
    }
  }
  if (post.image_url.empty() && !post.image_path) {
    return std::unexpected("se necesita image_url o image_path para preparar la publicación");
  }
  return PreparePostInputs{std::move(post), string_array(arguments, "target_ids")};
}

mcp::ToolResult meta_social_prepare_post(Publishing& publishing, const PreparePostInputs& inputs) {
  PendingPost post = inputs.post;
  auto targets = list_targets(publishing.graph);
  if (!targets) return mcp::text_error(targets.error());
  const auto& ids = inputs.target_ids;
  if (!ids) return mcp::text_error(ids.error());
  if (ids->empty()) return mcp::text_error("target_ids debe tener al menos un id");
  post.targets = selected_targets(std::move(*targets), *ids);
  if (post.targets.empty()) {
    return mcp::text_error("ninguno de los destinos seleccionados está disponible; revisá la conexión de Meta Social");
  }

  std::string approval_id = publishing.store.add(post);
  return mcp::text_result(preview(post, approval_id));
}

}  // namespace postdeck
