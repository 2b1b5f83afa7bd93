"""postdeck end to end: the real binary over pipes against a local Graph stand-in."""
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import unittest
from dataclasses import dataclass

import harness
import hostile_replies
import texts
from stub_http import Reply, StubServer

USER_TOKEN = harness.test_secret("HALVORA_TEST_META_USER_TOKEN", "USER-TOKEN-7f3a")
PAGE_TOKEN = harness.test_secret("HALVORA_TEST_META_PAGE_TOKEN", "PAGE-TOKEN-1b2c")
PAGE2_TOKEN = harness.test_secret("HALVORA_TEST_META_PAGE2_TOKEN", "PAGE-TOKEN-9d8e")
SECRETS = (USER_TOKEN, PAGE_TOKEN, PAGE2_TOKEN)
ACCOUNTS = "/v21.0/me/accounts"
ACCOUNT_FIELDS = "id,name,access_token,instagram_business_account{id,username}"

NOT_CONNECTED = texts.POSTDECK_NOT_CONNECTED
USED = "esta aprobación ya fue usada, cancelada o expiró; prepará la publicación de nuevo"
IG_NEEDS_URL = ("Instagram necesita una dirección pública de la imagen; el archivo local solo se puede "
                "publicar en Facebook por ahora")
NO_TARGET = "ninguno de los destinos seleccionados está disponible; revisá la conexión de Meta Social"
TOO_LARGE = "la imagen local pesa más de 30 MiB: {}"
NOT_AN_IMAGE = "la imagen local no es una imagen JPEG, PNG, GIF ni WebP: {}"
UNSHOWABLE = "la ruta de la imagen local tiene caracteres que no se pueden mostrar en el preview: {}"
CHANGED = "no se pudo leer la imagen local: el archivo cambió después de preparar la publicación"
MiB = 1024 * 1024

PNG = b"\x89PNG\r\n\x1a\n"
JPEG = b"\xff\xd8\xff\xe0"
WEBP = b"RIFF\x24\x00\x00\x00WEBPVP8 "

PAGE = {"id": "101", "name": "Café Luna", "access_token": PAGE_TOKEN,
        "instagram_business_account": {"id": "901", "username": "cafeluna"}}
PAGE2 = {"id": "202", "name": "Panadería Sol", "access_token": PAGE2_TOKEN}


@dataclass
class Part:
    name: str
    file_name: object
    content_type: object
    data: bytes


def multipart_parts(recorded):
    """Parses a multipart/form-data body into its parts, in order."""
    content_type = recorded.headers["Content-Type"]
    assert content_type.startswith("multipart/form-data;"), content_type
    boundary = content_type.split("boundary=", 1)[1].strip('"').encode()
    chunks = recorded.body.split(b"--" + boundary)
    assert chunks[0] == b"" and chunks[-1] in (b"--", b"--\r\n"), chunks[-1]
    parts = []
    for chunk in chunks[1:-1]:
        assert chunk.startswith(b"\r\n") and chunk.endswith(b"\r\n"), chunk
        head, _, data = chunk[2:-2].partition(b"\r\n\r\n")
        headers = {}
        for line in head.split(b"\r\n"):
            key, _, value = line.decode("utf-8").partition(":")
            headers[key.strip().lower()] = value.strip()
        disposition = headers["content-disposition"]
        name = re.search(r'(?:^|;)\s*name="([^"]*)"', disposition).group(1)
        file_name = re.search(r'filename="([^"]*)"', disposition)
        parts.append(Part(name, file_name.group(1) if file_name else None, headers.get("content-type"), data))
    return parts


class Live:
    """One postdeck process for a whole conversation."""

    def __init__(self, test, cwd=None):
        self.test = test
        self.proc = subprocess.Popen([harness.binary("postdeck")], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=test.env, cwd=cwd)
        self.next_id = 1

    def call(self, tool, arguments=None):
        line = harness.call(self.next_id, tool, arguments if arguments is not None else {})
        self.next_id += 1
        self.proc.stdin.write(line.encode() + b"\n")
        self.proc.stdin.flush()
        reply = self.readline().decode("utf-8")
        self.test.assertTrue(reply, "no answer")
        for secret in SECRETS:
            self.test.assertNotIn(secret, reply)
        return harness.tool_text(reply)

    def readline(self, timeout=600):
        """The next line; a server that hangs is killed and the test fails."""
        box = []
        reader = threading.Thread(target=lambda: box.append(self.proc.stdout.readline()), daemon=True)
        reader.start()
        reader.join(timeout)
        if reader.is_alive():
            self.proc.kill()
            reader.join()
            self.hung = True
            self.test.fail(f"no answer within {timeout} s")
        return box[0]

    def close(self):
        if getattr(self, "hung", False):
            self.proc.wait()
            return
        self.proc.stdin.close()
        rest = self.proc.stdout.read()
        err = self.proc.stderr.read()
        self.proc.stdout.close()
        self.proc.stderr.close()
        self.test.assertEqual(self.proc.wait(timeout=600), 0)
        self.test.assertEqual(rest, b"")
        self.test.assertEqual(err, b"")


class PostdeckTest(harness.ServerTest):
    server = "postdeck"

    def setUp(self):
        super().setUp()
        self.graph = StubServer()
        self.env["HALVORA_GRAPH_API_BASE_URL"] = self.graph.base_url
        self.env["META_USER_ACCESS_TOKEN"] = USER_TOKEN
        self.live = None

    def tearDown(self):
        if self.live is not None:
            self.live.close()
        self.graph.close()
        super().tearDown()

    def session(self, cwd=None):
        self.live = Live(self, cwd)
        return self.live

    def call(self, tool, arguments=None):
        """One call in its own process; no secret may reach stdout or stderr."""
        text, is_error = self.call_tool(tool, arguments if arguments is not None else {})
        for secret in SECRETS:
            self.assertNotIn(secret, text)
        return text, is_error

    def accounts(self, *pages):
        self.graph.reply("GET", ACCOUNTS, (200, {"data": list(pages)}))

    def requests(self, method=None, path=None):
        return [r for r in self.graph.requests
                if (method is None or r.method == method) and (path is None or r.path == path)]

    def image(self, name, content=b"\x89PNG\r\n\x1a\nfake image bytes \x00\xff"):
        path = os.path.join(self.home.path, name)
        with open(path, "wb") as f:
            f.write(content)
        return path


class ClientTest(PostdeckTest):
    def test_no_token_fails_every_graph_tool_without_traffic(self):
        del self.env["META_USER_ACCESS_TOKEN"]
        self.home.write_app_file("meta_user_token", " \n\t")
        calls = [("meta_social_list_targets", {}),
                 ("meta_social_list_recent_posts", {}),
                 ("meta_social_prepare_post", {"caption": "x", "image_url": "https://i/a.jpg"})]
        for tool, args in calls:
            self.assertEqual(self.call(tool, args), (NOT_CONNECTED, True))
        self.assertEqual(self.graph.requests, [])

    def test_user_token_is_appended_last_and_page_token_kept_alone(self):
        self.accounts(PAGE)
        self.graph.reply("GET", "/v21.0/101/posts", (200, {"data": []}))
        self.graph.reply("GET", "/v21.0/901/media", (200, {"data": []}))
        self.call("meta_social_list_recent_posts", {})
        listing = self.requests("GET", ACCOUNTS)[0]
        self.assertEqual(listing.query_pairs(), [("fields", ACCOUNT_FIELDS), ("access_token", USER_TOKEN)])
        for path in ("/v21.0/101/posts", "/v21.0/901/media"):
            query = self.requests("GET", path)[0].query
            self.assertEqual(query.count("access_token="), 1)
            self.assertTrue(query.endswith("&access_token=" + PAGE_TOKEN), query)
            self.assertNotIn(USER_TOKEN, query)

    def test_graph_answers_that_are_errors(self):
        cases = [
            (200, {"error": {"message": "x"}}, "x"),
            (403, {"error": {"message": "x"}}, "token inválido, expirado o sin permisos: x"),
            (401, {"error": {"code": 190}}, "token inválido, expirado o sin permisos: error desconocido"),
            (500, {}, "Meta respondió con un error HTTP 500"),
            (502, "<html>Bad Gateway</html>", "respuesta inesperada de Meta (HTTP 502)"),
            (503, "", "Meta respondió vacío (HTTP 503)"),
            (204, "", "respuesta inesperada al listar cuentas de Meta: "
                      "invalid type: null, expected struct AccountsResponse"),
            (200, {"data": [{"id": "1", "name": "P"}]},
             "respuesta inesperada al listar cuentas de Meta: missing field `access_token`"),
        ]
        for status, body, expected in cases:
            with self.subTest(status=status, body=body):
                self.graph.clear()
                self.graph.reply("GET", ACCOUNTS, (status, body))
                self.assertEqual(self.call("meta_social_list_targets"), (expected, True))

    def test_unreachable_graph_names_no_token(self):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            closed_port = s.getsockname()[1]
        self.env["HALVORA_GRAPH_API_BASE_URL"] = f"http://127.0.0.1:{closed_port}"
        text, is_error = self.call("meta_social_list_targets")
        self.assertTrue(is_error)
        self.assertTrue(text.startswith("no se pudo conectar con Meta: "), text)
        self.assertNotIn("access_token", text)

    def test_body_that_breaks_off(self):
        def broken(handler):
            handler.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"data\"")
            handler.wfile.flush()
            handler.close_connection = True

        self.graph.reply("GET", ACCOUNTS, Reply(raw=broken))
        text, is_error = self.call("meta_social_list_targets")
        self.assertTrue(is_error)
        self.assertTrue(text.startswith("no se pudo leer la respuesta de Meta: "), text)

    def test_refused_base_url_fails_before_traffic(self):
        self.env["HALVORA_GRAPH_API_BASE_URL"] = "http://example.com"
        text, is_error = self.call("meta_social_list_targets")
        self.assertTrue(is_error)
        self.assertIn("HALVORA_GRAPH_API_BASE_URL", text)
        self.assertEqual(self.graph.requests, [])


class ListTargetsTest(PostdeckTest):
    def test_pages_then_their_instagram_accounts_in_graph_order(self):
        unnamed = {"id": "303", "name": "Tienda", "access_token": "t3",
                   "instagram_business_account": {"id": "903"}}
        self.accounts(PAGE, PAGE2, unnamed)
        self.assertEqual(self.call("meta_social_list_targets"), (
            "Destinos orgánicos de Meta (5):\n"
            "• Café Luna — 101 (facebook)\n"
            "• @cafeluna — 901 (instagram)\n"
            "• Panadería Sol — 202 (facebook)\n"
            "• Tienda — 303 (facebook)\n"
            "• Instagram · Tienda — 903 (instagram)\n", False))

    def test_no_pages(self):
        self.graph.reply("GET", ACCOUNTS, (200, {}))
        self.assertEqual(self.call("meta_social_list_targets"),
                         ("No se encontraron páginas o cuentas de Instagram Business conectadas.", False))


class RecentPostsTest(PostdeckTest):
    def fb_posts(self, page_id, *posts, status=200):
        self.graph.reply("GET", f"/v21.0/{page_id}/posts", (status, {"data": list(posts)}))

    def ig_media(self, account_id, *media):
        self.graph.reply("GET", f"/v21.0/{account_id}/media", (200, {"data": list(media)}))

    def test_limit_is_sent_to_each_target_and_cuts_the_merge(self):
        self.accounts(PAGE)
        self.fb_posts("101", *[{"id": f"101_{i}", "message": f"fb{i}", "created_time": f"2024-05-0{i}T10:00:00+0000",
                                "permalink_url": f"https://fb/{i}"} for i in (1, 3, 5)])
        self.ig_media("901", *[{"id": f"m{i}", "caption": f"ig{i}", "timestamp": f"2024-05-0{i}T10:00:00+0000",
                                "permalink": f"https://ig/{i}"} for i in (2, 4, 6)])
        text, is_error = self.call("meta_social_list_recent_posts", {"limit": 5})
        self.assertFalse(is_error)
        self.assertEqual(text, "Publicaciones orgánicas recientes de Meta (5):\n"
                               "• 2024-05-06T10:00:00+0000 · @cafeluna (instagram) — ig6 — https://ig/6\n"
                               "• 2024-05-05T10:00:00+0000 · Café Luna (facebook) — fb5 — https://fb/5\n"
                               "• 2024-05-04T10:00:00+0000 · @cafeluna (instagram) — ig4 — https://ig/4\n"
                               "• 2024-05-03T10:00:00+0000 · Café Luna (facebook) — fb3 — https://fb/3\n"
                               "• 2024-05-02T10:00:00+0000 · @cafeluna (instagram) — ig2 — https://ig/2\n")
        self.assertEqual(self.requests("GET", "/v21.0/101/posts")[0].query_pairs(), [
            ("fields", "id,message,created_time,permalink_url,full_picture,status_type"),
            ("limit", "5"), ("access_token", PAGE_TOKEN)])
        self.assertEqual(self.requests("GET", "/v21.0/901/media")[0].query_pairs(), [
            ("fields", "id,caption,timestamp,permalink,media_type,media_url"),
            ("limit", "5"), ("access_token", PAGE_TOKEN)])

    def test_limit_values(self):
        self.accounts(PAGE2)
        self.fb_posts("202")
        live = self.session()
        for limit, sent in ((0, "1"), (100, "25"), (-3, "5"), (2.0, "5"), ("10", "5"), (7, "7")):
            with self.subTest(limit=limit):
                self.graph.requests.clear()
                live.call("meta_social_list_recent_posts", {"limit": limit})
                self.assertEqual(dict(self.requests("GET", "/v21.0/202/posts")[0].query_pairs())["limit"], sent)

    def test_missing_pieces_and_tabs(self):
        self.accounts(PAGE2)
        self.fb_posts("202",
                      {"id": "202_1", "message": "uno\tdos", "created_time": "2024-01-01T00:00:00+0000",
                       "permalink_url": "https://fb/1"},
                      {"id": "202_2", "message": "línea\notra", "created_time": "2024-02-01T00:00:00+0000"},
                      {"id": "202_3"})
        self.assertEqual(self.call("meta_social_list_recent_posts"), (
            "Publicaciones orgánicas recientes de Meta (3):\n"
            "• fecha desconocida · Panadería Sol (facebook) — (sin texto) — id 202_3\n"
            "• 2024-02-01T00:00:00+0000 · Panadería Sol (facebook) — línea\notra — id 202_2\n"
            "• 2024-01-01T00:00:00+0000 · Panadería Sol (facebook) — uno — dos\thttps://fb/1\n", False))

    def test_selection(self):
        self.accounts(PAGE, PAGE2)
        self.fb_posts("101", {"id": "101_1", "created_time": "2024-01-01"})
        self.ig_media("901", {"id": "m1", "timestamp": "2024-01-02"})
        self.fb_posts("202", {"id": "202_1", "created_time": "2024-01-03"})
        live = self.session()
        cases = [
            ("202", ["/v21.0/101/posts", "/v21.0/901/media", "/v21.0/202/posts"]),  # not an array: all
            (["202", 7, "901", "nope", "202"], ["/v21.0/901/media", "/v21.0/202/posts"]),
            ([" 202", "101 "], []),
            ([], []),
        ]
        for target_ids, asked in cases:
            with self.subTest(target_ids=target_ids):
                self.graph.requests.clear()
                text, is_error = live.call("meta_social_list_recent_posts", {"target_ids": target_ids})
                self.assertFalse(is_error)
                self.assertEqual([r.path for r in self.graph.requests if r.path != ACCOUNTS], asked)
                if not asked:
                    self.assertEqual(text, "No hay publicaciones orgánicas recientes en los destinos seleccionados.")

    def test_a_failing_target_ends_the_whole_tool(self):
        self.accounts(PAGE, PAGE2)
        self.fb_posts("101", {"id": "101_1"})
        self.graph.reply("GET", "/v21.0/901/media", (400, {"error": {"message": "Unsupported get request."}}))
        self.assertEqual(self.call("meta_social_list_recent_posts"), ("Unsupported get request.", True))
        self.assertEqual(self.requests("GET", "/v21.0/202/posts"), [])

    def test_undecodable_posts(self):
        self.accounts(PAGE)
        self.fb_posts("101", {"id": "101_1"})
        self.ig_media("901", {"caption": "sin id"})
        self.assertEqual(self.call("meta_social_list_recent_posts"),
                         ("respuesta inesperada de publicaciones de Instagram: missing field `id`", True))
        self.graph.clear()
        self.accounts(PAGE2)
        self.fb_posts("202", {"id": 5})
        self.assertEqual(self.call("meta_social_list_recent_posts"),
                         ("respuesta inesperada de publicaciones de Facebook: "
                          "invalid type: integer `5`, expected a string", True))


def approval_id_of(preview):
    match = re.search(r'approval_id="([0-9a-f-]{36})" y confirm=true\.$', preview)
    assert match, preview
    return match.group(1)


class PrepareTest(PostdeckTest):
    def test_refusals_in_order(self):
        image = self.image("foto.jpg")
        folder = os.path.join(self.home.path, "carpeta")
        os.mkdir(folder)
        missing = os.path.join(self.home.path, "no-existe.jpg")
        url = "https://img.example/a.jpg"
        cases = [
            ({"image_path": missing, "target_ids": 5}, "falta el parámetro requerido: caption"),
            ({"caption": " \n ", "image_url": url}, "falta el parámetro requerido: caption"),
            ({"caption": 5, "image_url": url}, "falta el parámetro requerido: caption"),
            ({"caption": "x", "image_url": url, "image_path": f"  {missing} "},
             f"no se encontró la imagen local: {missing}"),
            ({"caption": "x", "image_path": folder}, f"no se encontró la imagen local: {folder}"),
            ({"caption": "x", "image_path": image + "\u0000.png", "target_ids": ["101"]},
             f"no se encontró la imagen local: {image}\u0000.png"),
            ({"caption": "x", "image_url": "  ", "image_path": " ", "target_ids": []},
             "se necesita image_url o image_path para preparar la publicación"),
            ({"caption": "x", "image_url": 7}, "se necesita image_url o image_path para preparar la publicación"),
            ({"caption": "x", "image_path": image}, "falta el parámetro requerido: target_ids"),
            ({"caption": "x", "image_url": url, "target_ids": "101"}, "falta el parámetro requerido: target_ids"),
            ({"caption": "x", "image_url": url, "target_ids": [" ", "", 101]}, "target_ids debe tener al menos un id"),
            ({"caption": "x", "image_url": url, "target_ids": ["999"]}, NO_TARGET),
        ]
        self.accounts(PAGE)
        live = self.session()
        for arguments, expected in cases:
            with self.subTest(arguments=arguments):
                self.assertEqual(live.call("meta_social_prepare_post", arguments), (expected, True))
        # the listing comes before target_ids is read, and nothing is written
        self.assertEqual({(r.method, r.path) for r in self.graph.requests}, {("GET", ACCOUNTS)})
        self.assertEqual(len(self.graph.requests), 4)

    def test_a_file_the_server_may_not_read_is_unreadable_not_missing(self):
        """A file that exists but that the system will not let the server read
        (permissions here; on macOS also the privacy controls over Desktop,
        Documents and Downloads) answers with the system's reason, whether
        the file or a folder on its way is refused; a path that names nothing
        stays not found. The log names the path and the reason. As root every
        file is readable, so there the server runs as another user (setpriv)."""
        command = [harness.binary("postdeck")]
        if os.geteuid() == 0:
            if not shutil.which("setpriv"):
                self.skipTest("as root every file is readable, and setpriv is not here to drop to another user")
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", *command]
        folder = tempfile.mkdtemp(prefix="halvora-refused-")
        os.chmod(folder, 0o755)
        locked = os.path.join(folder, "foto.png")
        closed = os.path.join(folder, "cerrada")
        os.mkdir(closed)
        behind_closed = os.path.join(closed, "foto.png")
        for path in (locked, behind_closed):
            with open(path, "wb") as f:
                f.write(PNG + b"bytes")
        os.chmod(locked, 0)
        os.chmod(closed, 0)
        self.addCleanup(shutil.rmtree, folder, True)
        self.addCleanup(os.chmod, closed, 0o700)
        missing = os.path.join(folder, "no-existe.png")
        refused = "no se pudo leer la imagen local: Permission denied (os error 13)"
        self.accounts(PAGE)
        env = dict(self.env, HOME=folder, HALVORA_LOG="1")
        for path, expected in ((locked, refused), (behind_closed, refused),
                               (missing, f"no se encontró la imagen local: {missing}")):
            with self.subTest(path=path):
                line = harness.call(1, "meta_social_prepare_post", {"caption": "x", "image_path": path})
                proc = subprocess.run(command, input=(line + "\n").encode(), capture_output=True, env=env,
                                      cwd="/", timeout=600)
                if proc.returncode != 0 and b"Permission denied" in proc.stderr:
                    self.skipTest("the build directory is not readable by other users")
                self.assertEqual(harness.tool_text(proc.stdout.decode()), (expected, True))
                self.assertRegex(proc.stderr.decode(), "\npostdeck: file unreadable path=" + re.escape(path) +
                                 r' error="(Permission denied \(os error 13\)|No such file or directory \(os error 2\))"\n')

    def test_listing_failure_comes_before_target_ids(self):
        self.graph.reply("GET", ACCOUNTS, (403, {"error": {"message": "expired"}}))
        self.assertEqual(self.call("meta_social_prepare_post", {"caption": "x", "image_url": "https://i/a.jpg"}),
                         ("token inválido, expirado o sin permisos: expired", True))

    def test_preview(self):
        self.accounts(PAGE, PAGE2)
        image = self.image("foto.png")
        link = os.path.join(self.home.path, "enlace.png")
        os.symlink(image, link)
        live = self.session()
        text, is_error = live.call("meta_social_prepare_post", {
            "caption": "  Hola\nmundo  ", "image_path": link, "target_ids": ["202", " 901 ", "101", "101"]})
        self.assertFalse(is_error)
        approval_id = approval_id_of(text)
        self.assertEqual(text, "PREVIEW — publicación orgánica de Meta\n\n"
                               "Destino(s): Café Luna (facebook), @cafeluna (instagram), Panadería Sol (facebook)\n"
                               "Texto:\nHola\nmundo\nImagen: archivo local " + os.path.realpath(image) + "\n\n"
                               "Nada se publicó todavía. Mostrale este preview al usuario y, solo si lo aprueba "
                               "explícitamente, llamá meta_social_publish con approval_id=\"" + approval_id +
                               "\" y confirm=true.")
        text, _ = live.call("meta_social_prepare_post", {
            "caption": "x", "image_url": " https://img.example/a.jpg ", "image_path": image, "target_ids": ["202"]})
        self.assertIn("\nImagen (facebook): archivo local " + os.path.realpath(image) + "\n\n", text)
        self.assertNotEqual(approval_id_of(text), approval_id)

    def test_preview_names_the_file_that_goes_and_who_gets_what(self):
        """Facebook uploads a local file, Instagram takes the URL: the preview
        names the very file opened (absolute, links resolved) and, when both
        are given, which image each platform of this post receives."""
        image = self.image("foto.jpg")
        real = os.path.realpath(image)
        link = os.path.join(self.home.path, "gato.jpg")
        os.symlink(image, link)
        url = "https://img.example/gato.jpg"
        cases = [
            ({"image_path": image, "target_ids": ["101"]}, f"Imagen: archivo local {real}\n"),
            ({"image_path": link, "target_ids": ["101", "901"]}, f"Imagen: archivo local {real}\n"),
            ({"image_path": " ./otra/../foto.jpg ", "target_ids": ["202"]}, f"Imagen: archivo local {real}\n"),
            ({"image_url": url, "image_path": "foto.jpg", "target_ids": ["101", "901", "202"]},
             f"Imagen (facebook): archivo local {real}\nImagen (instagram): {url}\n"),
            ({"image_url": url, "image_path": link, "target_ids": ["202", "101"]},
             f"Imagen (facebook): archivo local {real}\n"),
            ({"image_url": url, "image_path": image, "target_ids": ["901"]}, f"Imagen (instagram): {url}\n"),
            ({"image_url": url, "target_ids": ["101", "901"]}, f"Imagen: {url}\n"),
        ]
        os.mkdir(os.path.join(self.home.path, "otra"))
        self.accounts(PAGE, PAGE2)
        live = self.session(cwd=self.home.path)  # relative paths name files in the server's directory
        for arguments, image_lines in cases:
            with self.subTest(arguments=arguments):
                text, is_error = live.call("meta_social_prepare_post", {"caption": "x", **arguments})
                self.assertFalse(is_error, text)
                between = text.split("\nTexto:\nx\n", 1)[1].split("\nNada se publicó todavía.", 1)[0]
                self.assertEqual(between, image_lines)

    def test_a_path_that_would_show_as_other_lines_is_refused(self):
        """A path is shown to the person who approves: one with a line break,
        a control or an invisible format character (such as a direction
        override), or bytes that are not UTF-8 could make the preview say
        something else, so it is refused, also when a link leads to it."""
        forged = self.image("foto.jpg\nImagen (instagram): gato.jpg")
        hidden = self.image("gato\u202egpj.jpg")
        linked = os.path.join(self.home.path, "enlace.jpg")
        os.symlink(self.image("foto\u2028.jpg"), linked)
        paths = [forged, hidden, linked, self.image("foto\t.png"), self.image("foto\x7f.png")]
        if sys.platform != "darwin":  # macOS keeps only UTF-8 names
            raw = os.path.join(self.home.path.encode(), b"foto\xff.png")
            with open(raw, "wb") as f:
                f.write(PNG)
            bytes_link = os.path.join(self.home.path, "latin1.png")
            os.symlink(raw, bytes_link.encode())
            paths.append(bytes_link)
        self.accounts(PAGE)
        live = self.session()
        for path in paths:
            with self.subTest(path=path):
                self.assertEqual(live.call("meta_social_prepare_post", {
                    "caption": "x", "image_url": "https://img.example/gato.jpg", "image_path": path,
                    "target_ids": ["101"]}), (UNSHOWABLE.format(path), True))
        self.assertEqual(self.requests("POST"), [])


class LocalImageTest(PostdeckTest):
    """A local image is what the model names; only a bounded image file goes."""

    def test_checked_by_its_leading_bytes_and_its_size(self):
        def sparse(name, size):
            path = self.image(name, PNG)
            os.truncate(path, size)
            return path

        refused = [self.image("notas.png", b"hola, no soy una imagen"), self.image("vacia.jpg", b""),
                   self.image("sonido.webp", b"RIFF\x24\x00\x00\x00WAVEfmt "), sparse("grande.png", 30 * MiB + 1)]
        if os.path.exists("/proc/self/environ"):
            link = os.path.join(self.home.path, "logo.png")  # as planted in a cloned repository
            os.symlink("/proc/self/environ", link)
            refused.append(link)
        accepted = [self.image("a.gif", PNG + b"px"), self.image("b", JPEG), self.image("c.png", b"GIF87a..."),
                    self.image("d.png", b"GIF89a"), self.image("e.jpg", WEBP + b"data"),
                    sparse("limite.png", 30 * MiB)]
        self.accounts(PAGE)
        self.graph.reply("POST", "/v21.0/101/photos", (200, {"id": "777"}))
        live = self.session()
        for path in refused:
            with self.subTest(path=path):
                expected = (TOO_LARGE if path.endswith("grande.png") else NOT_AN_IMAGE).format(path)
                self.assertEqual(live.call("meta_social_prepare_post", {
                    "caption": "x", "image_path": path, "target_ids": ["101"]}), (expected, True))
        approvals = {}
        for path in accepted:
            with self.subTest(path=path):
                text, is_error = live.call("meta_social_prepare_post", {
                    "caption": "x", "image_path": path, "target_ids": ["101"]})
                self.assertFalse(is_error, text)
                approvals[path] = approval_id_of(text)
        self.assertEqual(self.requests("POST"), [])

        # the content type still follows the extension
        self.assertEqual(live.call("meta_social_publish", {"approval_id": approvals[accepted[4]], "confirm": True}),
                         (f"Resultado de publicación orgánica de Meta (approval_id={approvals[accepted[4]]}):\n"
                          "• Café Luna (facebook) — publicado: https://www.facebook.com/777\n", False))
        self.assertEqual(multipart_parts(self.requests("POST", "/v21.0/101/photos")[0])[0],
                         Part("source", "e.jpg", "image/jpeg", WEBP + b"data"))

    def test_the_file_named_in_the_preview_is_the_file_sent(self):
        """A link is resolved once, at preparation: the preview names the file
        it led to, and that file goes even if the link is pointed elsewhere
        later; the upload keeps the name the image was given by."""
        image = self.image("foto.png", PNG + b"un gato")
        secret = self.image("pasaporte.png", PNG + b"un pasaporte")
        link = os.path.join(self.home.path, "gato.jpg")
        os.symlink(image, link)
        self.accounts(PAGE)
        self.graph.reply("POST", "/v21.0/101/photos", (200, {"id": "777"}))
        live = self.session()
        text, is_error = live.call("meta_social_prepare_post", {
            "caption": "x", "image_path": link, "target_ids": ["101"]})
        self.assertFalse(is_error, text)
        self.assertIn(f"\nImagen: archivo local {os.path.realpath(image)}\n\n", text)
        approval_id = approval_id_of(text)
        os.remove(link)
        os.symlink(secret, link)
        self.assertEqual(live.call("meta_social_publish", {"approval_id": approval_id, "confirm": True}),
                         (f"Resultado de publicación orgánica de Meta (approval_id={approval_id}):\n"
                          "• Café Luna (facebook) — publicado: https://www.facebook.com/777\n", False))
        self.assertEqual(multipart_parts(self.requests("POST", "/v21.0/101/photos")[0])[0],
                         Part("source", "gato.jpg", "image/jpeg", PNG + b"un gato"))

    def test_a_file_changed_after_preparation_is_not_uploaded(self):
        secret = self.image("id_rsa", PNG + b"-----BEGIN OPENSSH PRIVATE KEY-----")

        def link_to(target):
            return lambda path: (os.remove(path), os.symlink(target, path))

        swaps = [
            ("a link to another file", link_to(secret)),
            ("rewritten in place", lambda path: self.image(os.path.basename(path), PNG + b"other pixels, more")),
            ("a FIFO", lambda path: (os.remove(path), os.mkfifo(path))),
            ("a link to an endless device", link_to("/dev/zero")),
        ]
        self.accounts(PAGE)
        self.graph.reply("POST", "/v21.0/101/photos", (200, {"id": "777"}))
        live = self.session()
        for number, (what, swap) in enumerate(swaps):
            path = self.image(f"foto{number}.png", PNG + b"pixels")
            text, is_error = live.call("meta_social_prepare_post", {
                "caption": "x", "image_path": path, "target_ids": ["101"]})
            self.assertFalse(is_error, text)
            approval_id = approval_id_of(text)
            swap(path)
            # no subTest: a server that hangs or fills memory ends the test here
            self.assertEqual(live.call("meta_social_publish", {"approval_id": approval_id, "confirm": True}), (
                f"Resultado de publicación orgánica de Meta (approval_id={approval_id}):\n"
                f"• Café Luna (facebook) — no publicado: {CHANGED}\n", False), what)
        self.assertEqual(self.requests("POST"), [])


class PublishTest(PostdeckTest):
    def setUp(self):
        super().setUp()
        self.env["HALVORA_FACEBOOK_WEB_BASE_URL"] = "https://fb.example/"
        self.env["HALVORA_INSTAGRAM_WEB_BASE_URL"] = "https://ig.example"

    def prepare(self, live, **arguments):
        text, is_error = live.call("meta_social_prepare_post", arguments)
        self.assertFalse(is_error, text)
        return approval_id_of(text)

    def publish(self, live, approval_id, confirm=True):
        return live.call("meta_social_publish", {"approval_id": approval_id, "confirm": confirm})

    def test_confirm_refusals_keep_the_approval_and_it_works_once(self):
        self.accounts(PAGE2)
        self.graph.reply("POST", "/v21.0/202/photos", (200, {"id": "p1", "post_id": "202_1"}))
        self.graph.reply("GET", "/v21.0/202_1", (200, {"permalink_url": "https://www.facebook.com/sol/posts/1"}))
        live = self.session()
        approval_id = self.prepare(live, caption="Pan", image_url="https://img/pan.jpg", target_ids=["202"])
        refusal = ("publicación no ejecutada: falta confirm=true después de la aprobación explícita del preview "
                   f"(approval_id={approval_id})")
        for confirm in (False, "true", 1, None):
            with self.subTest(confirm=confirm):
                self.assertEqual(self.publish(live, approval_id, confirm), (refusal, True))
        self.assertEqual(live.call("meta_social_publish", {"approval_id": f" {approval_id} "}), (refusal, True))
        self.assertEqual(self.requests("POST"), [])

        self.assertEqual(self.publish(live, approval_id), (
            f"Resultado de publicación orgánica de Meta (approval_id={approval_id}):\n"
            "• Panadería Sol (facebook) — publicado: https://www.facebook.com/sol/posts/1\n", False))
        photo = self.requests("POST", "/v21.0/202/photos")[0]
        self.assertEqual(photo.query_pairs(), [("url", "https://img/pan.jpg"), ("caption", "Pan"),
                                               ("access_token", PAGE2_TOKEN)])
        self.assertEqual(photo.body, b"")
        self.assertEqual(self.requests("GET", "/v21.0/202_1")[0].query_pairs(),
                         [("fields", "permalink_url"), ("access_token", PAGE2_TOKEN)])

        self.assertEqual(self.publish(live, approval_id), (USED, True))
        self.assertEqual(live.call("meta_social_cancel_post", {"approval_id": approval_id}),
                         ("esta aprobación ya fue usada, cancelada o expiró", True))
        self.assertEqual(len(self.requests("POST")), 1)

    def test_cancel_and_unknown_ids(self):
        self.accounts(PAGE2)
        live = self.session()
        approval_id = self.prepare(live, caption="Pan", image_url="https://img/pan.jpg", target_ids=["202"])
        self.assertEqual(live.call("meta_social_cancel_post", {"approval_id": approval_id}),
                         (f"Publicación preparada {approval_id} cancelada. No se publicó nada.", False))
        self.assertEqual(self.publish(live, approval_id), (USED, True))
        self.assertEqual(live.call("meta_social_cancel_post", {"approval_id": approval_id}),
                         ("esta aprobación ya fue usada, cancelada o expiró", True))
        self.assertEqual(self.publish(live, "00000000-0000-4000-8000-000000000000"), (USED, True))
        self.assertEqual(live.call("meta_social_publish", {"confirm": True}),
                         ("falta el parámetro requerido: approval_id", True))
        self.assertEqual(live.call("meta_social_cancel_post", {"approval_id": " "}),
                         ("falta el parámetro requerido: approval_id", True))
        self.assertEqual(self.requests("POST"), [])

    def test_local_file_uploads_to_facebook_and_instagram_needs_a_url(self):
        content = b"\xff\xd8\xff\xe0 jpeg bytes \r\n--not-a-boundary\r\n\x00"
        image = self.image("Foto Día.JPG", content)
        self.accounts(PAGE)
        self.graph.reply("POST", "/v21.0/101/photos", (200, {"id": "777"}))
        live = self.session()
        approval_id = self.prepare(live, caption="Menú del día", image_path=image, target_ids=["101", "901"])
        text, is_error = self.publish(live, approval_id)
        self.assertEqual((text, is_error), (
            f"Resultado de publicación orgánica de Meta (approval_id={approval_id}):\n"
            "• Café Luna (facebook) — publicado: https://fb.example/777\n"
            f"• @cafeluna (instagram) — no publicado: {IG_NEEDS_URL}\n", False))
        upload = self.requests("POST", "/v21.0/101/photos")[0]
        self.assertEqual(upload.query, "")
        self.assertEqual(multipart_parts(upload), [
            Part("source", "Foto Día.JPG", "image/jpeg", content),
            Part("access_token", None, None, PAGE_TOKEN.encode()),
            Part("caption", None, None, "Menú del día".encode()),
        ])
        self.assertEqual(self.requests("POST", "/v21.0/901/media"), [])

    def test_a_photo_whose_connection_dies_unanswered_is_sent_once(self):
        """The connection dies after Meta took the photo POST (by URL or by
        upload) and before any answer (closed, then reset): the photo may be
        online already, so it is never sent again, although listing the
        targets left a kept-alive connection that a retry could use."""
        image = self.image("foto.png")
        for reset in (False, True):
            for picture in ({"image_url": "https://img/pan.jpg"}, {"image_path": image}):
                with self.subTest(reset=reset, picture=picture):
                    self.graph.clear()
                    self.accounts(PAGE2)
                    self.graph.reply("POST", "/v21.0/202/photos", hostile_replies.dropped(reset))
                    live = self.session()
                    approval_id = self.prepare(live, caption="Pan", target_ids=["202"], **picture)
                    text, is_error = self.publish(live, approval_id)
                    self.live = None
                    live.close()
                    self.assertFalse(is_error)
                    head = (f"Resultado de publicación orgánica de Meta (approval_id={approval_id}):\n"
                            "• Panadería Sol (facebook) — no publicado: no se pudo conectar con Meta: ")
                    self.assertTrue(text.startswith(head), text)
                    self.assertEqual(text.count("\n"), 2, text)
                    self.assertEqual([(r.method, r.path) for r in self.graph.requests],
                                     [("GET", ACCOUNTS), ("POST", "/v21.0/202/photos")])

    def test_both_images_and_a_failing_container_do_not_stop_other_targets(self):
        image = self.image("sin_extension")
        self.accounts(PAGE, PAGE2)
        self.graph.reply("POST", "/v21.0/101/photos", (403, {"error": {"message": "permiso"}}))
        self.graph.reply("POST", "/v21.0/901/media", (200, {"status": "ok"}))
        self.graph.reply("POST", "/v21.0/202/photos", (200, {"id": "555", "post_id": "202_555"}))
        self.graph.reply("GET", "/v21.0/202_555", (500, {"error": {"message": "boom"}}))
        live = self.session()
        approval_id = self.prepare(live, caption="Hola", image_url="https://img/a.jpg", image_path=image,
                                   target_ids=["101", "901", "202"])
        self.assertEqual(self.publish(live, approval_id), (
            f"Resultado de publicación orgánica de Meta (approval_id={approval_id}):\n"
            "• Café Luna (facebook) — no publicado: token inválido, expirado o sin permisos: permiso\n"
            "• @cafeluna (instagram) — no publicado: Meta no devolvió el id del contenedor de Instagram\n"
            "• Panadería Sol (facebook) — publicado: https://fb.example/202_555\n", False))
        parts = multipart_parts(self.requests("POST", "/v21.0/202/photos")[0])
        self.assertEqual([(p.name, p.file_name, p.content_type) for p in parts],
                         [("source", "sin_extension", "image/png"), ("access_token", None, None),
                          ("caption", None, None)])
        self.assertEqual(parts[1].data, PAGE2_TOKEN.encode())
        self.assertEqual(self.requests("POST", "/v21.0/901/media")[0].query_pairs(), [
            ("image_url", "https://img/a.jpg"), ("caption", "Hola"), ("access_token", PAGE_TOKEN)])
        self.assertEqual(self.requests("POST", "/v21.0/901/media_publish"), [])

    def test_instagram_container_then_publish_and_permalinks(self):
        self.accounts(PAGE)
        self.graph.reply("POST", "/v21.0/101/photos", (200, {"id": "p9"}))
        self.graph.reply("GET", "/v21.0/p9", (200, {"permalink": "wrong member"}))
        self.graph.reply("POST", "/v21.0/901/media", (200, {"id": "c-17"}))
        self.graph.reply("POST", "/v21.0/901/media_publish", (200, {"id": "ig-42"}))
        self.graph.reply("GET", "/v21.0/ig-42", (200, {"permalink": "https://www.instagram.com/p/XYZ/"}))
        live = self.session()
        approval_id = self.prepare(live, caption="Hola", image_url="https://img/a.jpg", target_ids=["901", "101"])
        self.assertEqual(self.publish(live, approval_id), (
            f"Resultado de publicación orgánica de Meta (approval_id={approval_id}):\n"
            "• Café Luna (facebook) — publicado: https://fb.example/p9\n"
            "• @cafeluna (instagram) — publicado: https://www.instagram.com/p/XYZ/\n", False))
        self.assertEqual(self.requests("POST", "/v21.0/901/media_publish")[0].query_pairs(),
                         [("creation_id", "c-17"), ("access_token", PAGE_TOKEN)])
        self.assertEqual(self.requests("GET", "/v21.0/ig-42")[0].query_pairs(),
                         [("fields", "permalink"), ("access_token", PAGE_TOKEN)])

    def test_publish_answers_without_an_id(self):
        self.accounts(PAGE)
        self.graph.reply("POST", "/v21.0/101/photos", (200, {"success": True}))
        self.graph.reply("POST", "/v21.0/901/media", (200, {"id": "c1"}))
        self.graph.reply("POST", "/v21.0/901/media_publish", (200, {"id": 42}))
        live = self.session()
        approval_id = self.prepare(live, caption="Hola", image_url="https://img/a.jpg", target_ids=["101", "901"])
        self.assertEqual(self.publish(live, approval_id), (
            f"Resultado de publicación orgánica de Meta (approval_id={approval_id}):\n"
            "• Café Luna (facebook) — no publicado: Meta no devolvió el id de la publicación\n"
            "• @cafeluna (instagram) — no publicado: respuesta inesperada al publicar en Meta: "
            "invalid type: integer `42`, expected a string\n", False))

    def test_instagram_fallback_link_and_a_vanished_file(self):
        image = self.image("foto.webp")
        self.accounts(PAGE)
        self.graph.reply("POST", "/v21.0/901/media", (200, {"id": "c1"}))
        self.graph.reply("POST", "/v21.0/901/media_publish", (200, {"id": "ig-7"}))
        live = self.session()
        approval_id = self.prepare(live, caption="Hola", image_url="https://img/a.jpg", image_path=image,
                                   target_ids=["101", "901"])
        os.remove(image)
        self.assertEqual(self.publish(live, approval_id), (
            f"Resultado de publicación orgánica de Meta (approval_id={approval_id}):\n"
            "• Café Luna (facebook) — no publicado: no se pudo leer la imagen local: No such file or directory (os error 2)\n"
            "• @cafeluna (instagram) — publicado: https://ig.example/p/ig-7\n", False))


    def test_an_upload_answered_with_a_redirect_goes_nowhere_else(self):
        """The multipart body holds the Page token: a 307 naming another
        address is the answer, not an invitation to send it there."""
        elsewhere = StubServer()
        self.addCleanup(elsewhere.close)
        image = self.image("foto.png")
        self.accounts(PAGE2)
        self.graph.reply("POST", "/v21.0/202/photos",
                         Reply(307, b"", {"Location": elsewhere.base_url + "/v21.0/202/photos"}))
        live = self.session()
        approval_id = self.prepare(live, caption="Hola", image_path=image, target_ids=["202"])
        self.assertEqual(self.publish(live, approval_id), (
            f"Resultado de publicación orgánica de Meta (approval_id={approval_id}):\n"
            "• Panadería Sol (facebook) — no publicado: Meta respondió vacío (HTTP 307)\n", False))
        self.assertEqual(elsewhere.requests, [])

    def test_ids_from_meta_stay_one_path_segment(self):
        """Page, account and post ids come from Meta: each is one segment of
        the Graph path, percent-encoded where needed, and "." or ".." is
        refused, so neither the path nor the query with the Page token can
        be bent."""
        hostile_pages = [
            {"id": "..", "name": "Puntos", "access_token": PAGE_TOKEN,
             "instagram_business_account": {"id": ".", "username": "punto"}},
            {"id": "x?access_token=EVIL&y=1", "name": "Consulta", "access_token": PAGE2_TOKEN,
             "instagram_business_account": {"id": "y#frag", "username": "frag"}},
        ]
        self.accounts(*hostile_pages)
        self.graph.reply("POST", "/v21.0/x%3Faccess_token%3DEVIL%26y%3D1/photos", (200, {"id": ".."}))
        self.graph.reply("POST", "/v21.0/y%23frag/media", (200, {"id": "c1"}))
        self.graph.reply("POST", "/v21.0/y%23frag/media_publish", (200, {"id": "ig/1?a=b"}))
        self.graph.reply("GET", "/v21.0/ig%2F1%3Fa%3Db", (200, {"permalink": "https://ig.example/p/ok"}))
        live = self.session()
        approval_id = self.prepare(live, caption="Hola", image_url="https://img/a.jpg",
                                   target_ids=["..", ".", "x?access_token=EVIL&y=1", "y#frag"])
        self.assertEqual(self.publish(live, approval_id), (
            f"Resultado de publicación orgánica de Meta (approval_id={approval_id}):\n"
            "• Puntos (facebook) — no publicado: Meta devolvió un id de destino inválido\n"
            "• @punto (instagram) — no publicado: Meta devolvió un id de destino inválido\n"
            "• Consulta (facebook) — publicado: https://fb.example/..\n"
            "• @frag (instagram) — publicado: https://ig.example/p/ok\n", False))
        # The post id ".." costs only its permalink lookup: the fallback link is built instead.
        self.assertEqual([(r.method, r.path, r.query_pairs()) for r in self.graph.requests[1:]], [
            ("POST", "/v21.0/x%3Faccess_token%3DEVIL%26y%3D1/photos",
             [("url", "https://img/a.jpg"), ("caption", "Hola"), ("access_token", PAGE2_TOKEN)]),
            ("POST", "/v21.0/y%23frag/media",
             [("image_url", "https://img/a.jpg"), ("caption", "Hola"), ("access_token", PAGE2_TOKEN)]),
            ("POST", "/v21.0/y%23frag/media_publish", [("creation_id", "c1"), ("access_token", PAGE2_TOKEN)]),
            ("GET", "/v21.0/ig%2F1%3Fa%3Db", [("fields", "permalink"), ("access_token", PAGE2_TOKEN)]),
        ])


if __name__ == "__main__":
    unittest.main()
