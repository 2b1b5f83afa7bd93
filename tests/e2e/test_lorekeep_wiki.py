"""lorekeep's wiki consolidation and business facts, through the real binary."""
import errno
import os
import re
import shutil
import sqlite3
import tempfile

import harness
from harness import call, tool_text


def slug(key):
    return re.sub(r"[^A-Za-z0-9_-]", "-", key).strip("-") or "default"


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


class LorekeepWikiTest(harness.ServerTest):
    server = "lorekeep"

    def setUp(self):
        super().setUp()
        self.project = tempfile.mkdtemp(prefix="wiki-project-")
        self.project = os.path.realpath(self.project)
        self.addCleanup(shutil.rmtree, self.project, True)
        self.wiki_root = os.path.join(self.home.app_dir, "memory", "wiki")

    def ok(self, tool, arguments, cwd=None):
        text, is_error = self.call_tool(tool, arguments, cwd=cwd)
        self.assertFalse(is_error, text)
        return text

    def remember(self, type_, title, content, tags=None, project=None):
        args = {"type": type_, "title": title, "content": content, "projectId": project or self.project}
        if tags is not None:
            args["tags"] = tags
        # One process per memory keeps the creation times apart, so the order is known.
        return self.ok("remember_memory", args).rsplit(" ", 1)[1]

    def db(self):
        return sqlite3.connect(os.path.join(self.home.app_dir, "index.db"))

    def test_four_pages_byte_for_byte(self):
        self.remember("architecture", "Layered storage", "  Uses SQLite in WAL mode.\n", ["db", "sqlite"])
        self.remember("bug", "Login loop", "Redirect loop after *callback*.")
        self.remember("decision", "Use FTS5", "Ranked search inside SQLite.", ["search"])
        self.remember("Bug", "Odd case", "Capital type.")
        self.remember("fix", "Fix login loop", "Keep the state cookie.", ["oauth flow"])
        gone = self.remember("decision", "Dropped idea", "Soft-deleted later.")
        self.remember("bug", "Other project bug", "Elsewhere.", project=self.project + "-other")
        with self.db() as conn:
            conn.execute("UPDATE memories SET deleted = 1 WHERE id = ?", (gone,))
        wiki = os.path.join(self.wiki_root, slug(self.project))
        os.makedirs(wiki)
        with open(os.path.join(wiki, "notes.md"), "w") as f:
            f.write("kept")

        # No projectId: the working directory is the project.
        text = self.ok("consolidate_memory", {}, cwd=self.project)
        self.assertEqual(text, f"Consolidated 5 memories into 4 pages under {wiki}")
        self.assertEqual(sorted(os.listdir(wiki)),
                         ["architecture.md", "bugs.md", "decisions.md", "index.md", "notes.md"])
        self.assertEqual(read(os.path.join(wiki, "notes.md")), "kept")
        self.assertEqual(read(os.path.join(wiki, "index.md")),
                         f"# Project Memory \u2014 {self.project}\n\n"
                         "Total memories: **5**\n\n"
                         "## Pages\n\n"
                         "- [Architecture](architecture.md)\n"
                         "- [Bugs & Fixes](bugs.md)\n"
                         "- [Decisions](decisions.md)\n"
                         "\n"
                         "## By type\n\n"
                         "- `Bug`: 1\n"
                         "- `architecture`: 1\n"
                         "- `bug`: 1\n"
                         "- `decision`: 1\n"
                         "- `fix`: 1\n"
                         "\n"
                         "## Recent\n\n"
                         "- **Fix login loop** _(fix)_\n"
                         "- **Odd case** _(Bug)_\n"
                         "- **Use FTS5** _(decision)_\n"
                         "- **Login loop** _(bug)_\n"
                         "- **Layered storage** _(architecture)_\n")
        self.assertEqual(read(os.path.join(wiki, "architecture.md")),
                         "# Architecture\n\n"
                         "Consolidated architectural knowledge for this project.\n\n"
                         "## Layered storage\n\n"
                         "_tags: db, sqlite_\n\n"
                         "Uses SQLite in WAL mode.\n\n"
                         "<sub>source: mcp</sub>\n\n"
                         "---\n\n")
        self.assertEqual(read(os.path.join(wiki, "bugs.md")),
                         "# Bugs & Fixes\n\n"
                         "Known bugs, the fixes applied, and regressions to watch.\n\n"
                         "## Login loop\n\n"
                         "Redirect loop after *callback*.\n\n"
                         "<sub>source: mcp</sub>\n\n"
                         "---\n\n"
                         "## Fix login loop\n\n"
                         "_tags: oauth, flow_\n\n"
                         "Keep the state cookie.\n\n"
                         "<sub>source: mcp</sub>\n\n"
                         "---\n\n")
        self.assertEqual(read(os.path.join(wiki, "decisions.md")),
                         "# Decisions\n\n"
                         "Decisions taken and the reasoning behind them.\n\n"
                         "## Use FTS5\n\n"
                         "_tags: search_\n\n"
                         "Ranked search inside SQLite.\n\n"
                         "<sub>source: mcp</sub>\n\n"
                         "---\n\n")

    def test_empty_project_and_shared_slug(self):
        text = self.ok("consolidate_memory", {"projectId": "/tmp/a/b"})
        wiki = os.path.join(self.wiki_root, "tmp-a-b")
        self.assertEqual(text, f"Consolidated 0 memories into 4 pages under {wiki}")
        self.assertEqual(read(os.path.join(wiki, "decisions.md")),
                         "# Decisions\n\nDecisions taken and the reasoning behind them.\n\n_No entries yet._\n")
        self.assertTrue(read(os.path.join(wiki, "index.md")).endswith(
            "Total memories: **0**\n\n## Pages\n\n- [Architecture](architecture.md)\n"
            "- [Bugs & Fixes](bugs.md)\n- [Decisions](decisions.md)\n\n## By type\n\n\n## Recent\n\n"))
        # Another key with the same slug rewrites the same pages.
        self.remember("architecture", "Shared", "x", project="tmp-a-b")
        text = self.ok("consolidate_memory", {"projectId": "tmp-a-b"})
        self.assertEqual(text, f"Consolidated 1 memories into 4 pages under {wiki}")
        self.assertTrue(read(os.path.join(wiki, "index.md")).startswith("# Project Memory \u2014 tmp-a-b\n\n"))

    def test_recent_lists_the_fifteen_newest(self):
        for i in range(1, 21):
            self.remember("note", f"m{i}", "c")
        self.ok("consolidate_memory", {"projectId": self.project})
        index = read(os.path.join(self.wiki_root, slug(self.project), "index.md"))
        recent = index[index.index("## Recent"):]
        self.assertEqual(recent, "## Recent\n\n" + "".join(f"- **m{i}** _(note)_\n" for i in range(20, 5, -1)))
        self.assertIn("Total memories: **20**\n", index)

    def test_failures(self):
        wiki = os.path.join(self.wiki_root, "blocked")
        os.makedirs(os.path.join(wiki, "architecture.md"))
        text, is_error = self.call_tool("consolidate_memory", {"projectId": "blocked"})
        self.assertTrue(is_error)
        self.assertEqual(text, "consolidate failed: Is a directory (os error 21)")
        self.assertTrue(os.path.isfile(os.path.join(wiki, "index.md")))
        self.assertFalse(os.path.exists(os.path.join(wiki, "bugs.md")))

        with self.db() as conn:
            conn.execute("DROP TABLE memories")
        text, is_error = self.call_tool("consolidate_memory", {"projectId": "gone"})
        self.assertEqual((text, is_error), ("read memories failed: no such table: memories", True))
        self.assertFalse(os.path.exists(os.path.join(self.wiki_root, "gone")))

    def test_links_planted_in_the_wiki_are_not_followed(self):
        elsewhere = tempfile.mkdtemp(prefix="wiki-elsewhere-")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        precious = os.path.join(elsewhere, "precious.txt")
        with open(precious, "w") as f:
            f.write("keep me")

        # a page that is a link: the link is replaced by the page, its target untouched
        wiki = os.path.join(self.wiki_root, "pages")
        os.makedirs(wiki)
        os.symlink(precious, os.path.join(wiki, "index.md"))
        self.ok("consolidate_memory", {"projectId": "pages"})
        self.assertEqual(read(precious), "keep me")
        self.assertFalse(os.path.islink(os.path.join(wiki, "index.md")))
        self.assertTrue(read(os.path.join(wiki, "index.md")).startswith("# Project Memory \u2014 pages\n\n"))
        self.assertEqual(sorted(os.listdir(wiki)), ["architecture.md", "bugs.md", "decisions.md", "index.md"])

        # a project directory that is a link: refused, nothing written anywhere
        os.symlink(elsewhere, os.path.join(self.wiki_root, "linked"))
        text, is_error = self.call_tool("consolidate_memory", {"projectId": "linked"})
        self.assertEqual((text, is_error), (
            f"consolidate failed: {os.strerror(errno.ELOOP)} (os error {errno.ELOOP})", True))
        self.assertEqual(os.listdir(elsewhere), ["precious.txt"])

    def test_business_facts(self):
        steps = [
            ({"category": "offering", "content": " Logo design: 120 USD "},
             'Remembered business fact "Productos y precios" (offering)', False),
            ({"category": "pricing", "content": "Rush jobs +50%"},
             'Remembered business fact "pricing" (pricing)', False),
            ({"category": "Company", "content": "Bakery"}, 'Remembered business fact "Company" (Company)', False),
            ({"category": "company", "content": "Bakery", "title": "   "},
             'Remembered business fact "Sobre el negocio" (company)', False),
            ({"category": "clients", "content": "ACME", "title": " Main client "},
             'Remembered business fact "Main client" (clients)', False),
            ({"category": "decisions", "content": "We bill monthly"},
             'Remembered business fact "Reglas y decisiones" (decisions)', False),
            ({"category": "decisions", "content": "  we BILL monthly\n"}, "Already remembered (decisions).", False),
            ({"category": "voice", "content": "we BILL monthly"},
             'Remembered business fact "Tono y estilo" (voice)', False),
            ({"category": "voice", "content": "   "}, "remember_business 'content' is empty", True),
            ({"category": "voice"}, "remember_business requires 'category' and 'content'", True),
            ({"category": 3, "content": "x"}, "remember_business requires 'category' and 'content'", True),
        ]
        lines = [call(i, "remember_business", args) for i, (args, _, _) in enumerate(steps)]
        out = self.run_lines(lines + [call(99, "remember_business")], cwd=self.project)
        self.assertEqual([tool_text(line) for line in out],
                         [(text, err) for _, text, err in steps]
                         + [("remember_business requires 'category' and 'content'", True)])

        with self.db() as conn:
            rows = conn.execute("SELECT project_id, type, title, content, tags, source, confidence FROM memories "
                                "WHERE type = 'offering'").fetchall()
        self.assertEqual(rows, [("__business__", "offering", "Productos y precios", "Logo design: 120 USD",
                                 "offering business", "business-chat", 1.0)])

        # Invisible to the directory project; found under the business key.
        text = self.ok("search_memory", {"query": "bakery"}, cwd=self.project)
        self.assertEqual(text, f'No memories found for "bakery" in {self.project}.')
        text = self.ok("search_memory", {"query": "bakery", "projectId": "__business__"})
        self.assertTrue(text.startswith('2 memories for "bakery":\n\n'), text)
        text = self.ok("consolidate_memory", {"projectId": self.project})
        self.assertTrue(text.startswith("Consolidated 0 memories"), text)
        text = self.ok("consolidate_memory", {"projectId": "__business__"})
        self.assertEqual(text, "Consolidated 7 memories into 4 pages under "
                         + os.path.join(self.wiki_root, "__business__"))

    def test_soft_deleted_business_fact_does_not_block(self):
        args = {"category": "decisions", "content": "No work on Sundays"}
        self.ok("remember_business", args)
        with self.db() as conn:
            conn.execute("UPDATE memories SET deleted = 1, deleted_at = 1")
        self.assertEqual(self.ok("remember_business", args),
                         'Remembered business fact "Reglas y decisiones" (decisions)')
        self.assertEqual(self.ok("remember_business", args), "Already remembered (decisions).")


if __name__ == "__main__":
    import unittest
    unittest.main()
