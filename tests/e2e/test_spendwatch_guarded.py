"""spendwatch guarded writes over pipes against the local Graph stand-in:
budget change, simple draft, pause and resume, and the confirmation rule of
every guarded tool (the structure draft and boosted post chains are in
test_spendwatch_guarded_chains.py)."""
import unittest
import urllib.parse

import harness
import hostile_replies
import texts
from stub_http import StubServer

TOKEN = harness.test_secret("HALVORA_TEST_META_USER_TOKEN", "tok-guarded-SECRET")
NOT_CONNECTED = texts.SPENDWATCH_NOT_CONNECTED
FOOTER = "\n\nrequires_confirmation: true\nwould_change: false\n"


def sent(line):
    """An expected stand-in request as it goes out, written literally; the
    access token, which a run may choose, comes last."""
    return line + "&access_token=" + urllib.parse.quote_plus(TOKEN, safe="*").replace("~", "%7E")


ABSENT = "(absent)"


class GuardedCase(harness.ServerTest):
    """A spendwatch process per call against a fresh Graph stand-in."""

    server = "spendwatch"

    def setUp(self):
        super().setUp()
        self.graph = StubServer()
        self.env["HALVORA_GRAPH_API_BASE_URL"] = self.graph.base_url
        self.env["META_USER_ACCESS_TOKEN"] = TOKEN

    def tearDown(self):
        self.graph.close()
        super().tearDown()

    def stub(self, method, path, *replies):
        self.graph.reply(method, "/v21.0" + path, *replies)

    def run_tool(self, tool, arguments):
        text, is_error = self.call_tool(tool, arguments)
        self.assertNotIn(TOKEN, text)
        return text, is_error

    def requests(self):
        for r in self.graph.requests:
            self.assertEqual(r.body, b"", f"{r.method} {r.path} carries a body")
        return [f"{r.method} {r.target}" for r in self.graph.requests]

    def assert_error(self, tool, arguments, text):
        self.assertEqual(self.run_tool(tool, arguments), (text, True))

    def assert_result(self, tool, arguments, text):
        self.assertEqual(self.run_tool(tool, arguments), (text, False))

    def assert_previews_without_traffic(self, tools, arguments, preview):
        """Unconfirmed calls (confirm absent, the text "true", 1, false, null)
        and the preview-only tool (even with confirm true) answer the preview."""
        applying, preview_only = tools
        for confirm in (ABSENT, "true", 1, False, None):
            args = dict(arguments)
            if confirm is not ABSENT:
                args["confirm"] = confirm
            with self.subTest(confirm=confirm):
                self.assert_result(applying, args, preview)
        if preview_only:
            self.assert_result(preview_only, {**arguments, "confirm": True}, preview)
            self.assert_result(preview_only, arguments, preview)
        self.assertEqual(self.requests(), [])


BUDGET_TOOLS = ("meta_ads_update_budget", "meta_ads_preview_budget_update")
DRAFT_TOOLS = ("meta_ads_create_draft", "meta_ads_preview_draft")


def budget_preview(campaign, budget, expected):
    return ("PREVIEW (sin cambios) — actualizar presupuesto diario de campaña\n"
            f"· Campaña: {campaign}\n"
            f"· Nuevo presupuesto: {budget} minor units\n"
            f"· Presupuesto actual esperado: {expected}" + FOOTER +
            "Nada se envió a Meta. Después de aprobación humana explícita, llamá meta_ads_update_budget "
            "otra vez con estos mismos campos y confirm=true.")


class BudgetChangeTest(GuardedCase):
    ARGS = {"campaign_id": " c1 ", "daily_budget_minor_units": "+06000",
            "expected_daily_budget_minor_units": "5000"}
    CONFIRMED = {**ARGS, "confirm": True}

    def test_previews_normalise_budgets_and_send_nothing(self):
        self.assert_previews_without_traffic(BUDGET_TOOLS, self.ARGS, budget_preview("c1", "6000", "5000"))
        self.assert_result("meta_ads_update_budget", {"campaign_id": "c1", "daily_budget_minor_units": "6000"},
                           budget_preview("c1", "6000", "no especificado; se verificará antes de escribir"))
        self.assertEqual(self.requests(), [])

    def test_validation_errors_come_first_in_both_steps(self):
        cases = [
            ({"daily_budget_minor_units": "6000"}, "falta el parámetro requerido: campaign_id"),
            ({"campaign_id": "c 1", "daily_budget_minor_units": "6000"}, "campaign_id contiene caracteres no permitidos"),
            ({"campaign_id": "c1"}, "falta el parámetro requerido: daily_budget_minor_units"),
            ({"campaign_id": "c1", "daily_budget_minor_units": 6000}, "falta el parámetro requerido: daily_budget_minor_units"),
            ({"campaign_id": "c1", "daily_budget_minor_units": "0"},
             "daily_budget_minor_units debe ser un entero positivo entre 1 y 10000000000"),
            ({"campaign_id": "c1", "daily_budget_minor_units": "-5"},
             "daily_budget_minor_units debe ser un entero positivo entre 1 y 10000000000"),
            ({"campaign_id": "c1", "daily_budget_minor_units": "6000", "expected_daily_budget_minor_units": None},
             "falta el parámetro requerido: expected_daily_budget_minor_units"),
            ({"campaign_id": "c1", "daily_budget_minor_units": "6000", "expected_daily_budget_minor_units": "5.5"},
             "expected_daily_budget_minor_units debe ser un entero positivo entre 1 y 10000000000"),
        ]
        for arguments, text in cases:
            for tool in BUDGET_TOOLS:
                with self.subTest(arguments=arguments, tool=tool):
                    self.assert_error(tool, {**arguments, "confirm": True}, text)
        self.assertEqual(self.requests(), [])

    def test_confirmed_change_writes_only_the_budget_and_reads_it_back(self):
        self.stub("GET", "/c1", (200, {"id": "c1", "name": "Verano", "daily_budget": "5000", "status": "ACTIVE"}),
                  (200, {"id": "c1", "name": "Verano 2", "daily_budget": 6000, "status": "ACTIVE",
                         "effective_status": "CAMPAIGN_PAUSED"}))
        self.stub("POST", "/c1", (200, {"success": True}))
        self.assert_result("meta_ads_update_budget", self.CONFIRMED,
                           "✅ Presupuesto actualizado y verificado\nCampaña: Verano 2 (c1)\n"
                           "Presupuesto diario: 6000 minor units\nEstado: CAMPAIGN_PAUSED")
        self.assertEqual(self.requests(), [
            "GET /v21.0/c1?fields=id%2Cname%2Cstatus%2Ceffective_status%2Cdaily_budget&access_token=" + TOKEN,
            "POST /v21.0/c1?daily_budget=6000&access_token=" + TOKEN,
            "GET /v21.0/c1?fields=id%2Cname%2Cstatus%2Ceffective_status%2Cdaily_budget&access_token=" + TOKEN,
        ])

    def test_success_names_the_campaign_from_the_latest_read_that_has_a_name(self):
        cases = [
            ({"name": "Primera"}, {}, "Campaña: Primera (c1)", "Estado: UNKNOWN"),
            ({}, {"name": 7, "status": "PAUSED"}, "Campaña: c1 (c1)", "Estado: PAUSED"),
        ]
        for first, second, name_line, status_line in cases:
            with self.subTest(first=first, second=second):
                self.graph.clear()
                self.stub("GET", "/c1", (200, {**first, "daily_budget": "4000"}),
                          (200, {**second, "daily_budget": "6000"}))
                self.stub("POST", "/c1", (200, {"success": True}))
                args = {"campaign_id": "c1", "daily_budget_minor_units": "6000", "confirm": True}
                self.assert_result("meta_ads_update_budget", args,
                                   "✅ Presupuesto actualizado y verificado\n" + name_line +
                                   "\nPresupuesto diario: 6000 minor units\n" + status_line)

    def test_guard_and_no_change_stop_before_any_write(self):
        cases = [
            # (Meta's current budget, arguments, expected outcome)
            ("4000", self.CONFIRMED,
             ("El presupuesto actual cambió (Meta: 4000, preview: 5000); se abortó el cambio.", True)),
            (6000, self.CONFIRMED,
             ("El presupuesto actual cambió (Meta: 6000, preview: 5000); se abortó el cambio.", True)),
            ("+006000", {"campaign_id": "c1", "daily_budget_minor_units": "6000", "confirm": True},
             ("Sin cambios: la campaña c1 ya tiene presupuesto diario 6000 minor units.", False)),
            ("5000", {"campaign_id": "c1", "daily_budget_minor_units": "5000",
                      "expected_daily_budget_minor_units": "+05000", "confirm": True},
             ("Sin cambios: la campaña c1 ya tiene presupuesto diario 5000 minor units.", False)),
            (None, self.CONFIRMED, ("Meta no devolvió el presupuesto actual; se abortó el cambio", True)),
            ("abc", self.CONFIRMED, ("Meta no devolvió el presupuesto actual; se abortó el cambio", True)),
            (0, self.CONFIRMED, ("Meta no devolvió el presupuesto actual; se abortó el cambio", True)),
        ]
        for current, arguments, outcome in cases:
            with self.subTest(current=current):
                self.graph.clear()
                answer = {"id": "c1"} if current is None else {"id": "c1", "daily_budget": current}
                self.stub("GET", "/c1", (200, answer))
                self.assertEqual(self.run_tool("meta_ads_update_budget", arguments), outcome)
                self.assertEqual([r.method for r in self.graph.requests], ["GET"])

    def test_failures_after_the_first_read(self):
        before = (200, {"id": "c1", "daily_budget": "5000"})
        cases = [
            # (replies of GET /c1, reply of POST /c1, outcome text, methods sent)
            ([(400, {"error": {"message": "Campaña inexistente"}})], None,
             "Campaña inexistente", ["GET"]),
            ([before], (400, {"error": {"message": "Presupuesto demasiado bajo"}}),
             "Presupuesto demasiado bajo", ["GET", "POST"]),
            ([before, (500, "")], (200, {"success": True}),
             "Meta respondió vacío (HTTP 500)", ["GET", "POST", "GET"]),
            ([before, (200, {"id": "c1"})], (200, {"success": True}),
             "Meta no devolvió el presupuesto actualizado para verificarlo", ["GET", "POST", "GET"]),
            ([before, (200, {"id": "c1", "daily_budget": "5000"})], (200, {"success": True}),
             "Meta respondió, pero la verificación no confirmó el presupuesto 6000 (actual: 5000).",
             ["GET", "POST", "GET"]),
        ]
        for gets, post, text, methods in cases:
            with self.subTest(text=text):
                self.graph.clear()
                self.stub("GET", "/c1", *gets)
                if post:
                    self.stub("POST", "/c1", post)
                self.assert_error("meta_ads_update_budget", self.CONFIRMED, text)
                self.assertEqual([r.method for r in self.graph.requests], methods)


def draft_preview(account, name, objective, budget, categories):
    return ("PREVIEW (sin cambios) — borrador de Meta Ads\n"
            f"· Cuenta: {account}\n· Nombre: {name}\n· Objetivo: {objective}\n"
            f"· Presupuesto diario (minor units): {budget}\n"
            f"· Categorías especiales: {categories}\n· Estado forzado: PAUSED" + FOOTER +
            "Nada se envió a Meta. Después de aprobación humana explícita, llamá meta_ads_create_draft "
            "otra vez con estos mismos campos y confirm=true.")


class SimpleDraftTest(GuardedCase):
    FULL = {"account_id": "123", "campaign_name": " Rebajas de año ", "objective": "OUTCOME_SALES",
            "daily_budget_minor_units": "+5000", "special_ad_categories": ["housing", "CREDIT", "HOUSING"]}
    BARE = {"account_id": "act_9", "campaign_name": "Solo nombre", "daily_budget_minor_units": 5000}

    def test_previews_send_nothing(self):
        self.assert_previews_without_traffic(
            DRAFT_TOOLS, self.FULL,
            draft_preview("act_123", "Rebajas de año", "OUTCOME_SALES", "5000", "HOUSING, CREDIT"))
        self.assert_previews_without_traffic(
            DRAFT_TOOLS, self.BARE,
            draft_preview("act_9", "Solo nombre", "OUTCOME_TRAFFIC", "sin presupuesto diario", "ninguna"))

    def test_validation_errors(self):
        cases = [
            ({"campaign_name": "x"}, "falta el parámetro requerido: account_id"),
            ({"account_id": "1"}, "falta el parámetro requerido: campaign_name"),
            ({"account_id": "1", "campaign_name": "x", "objective": "REACH"},
             "objective no soportado: REACH; usá un objetivo OUTCOME_* conocido"),
            ({"account_id": "1", "campaign_name": "x", "daily_budget_minor_units": "0"},
             "daily_budget_minor_units debe estar entre 1 y 10000000000"),
            ({"account_id": "1", "campaign_name": "x", "special_ad_categories": ["POLITICS"]},
             "special_ad_categories solo acepta EMPLOYMENT, HOUSING o CREDIT"),
        ]
        for arguments, text in cases:
            for tool in DRAFT_TOOLS:
                with self.subTest(arguments=arguments, tool=tool):
                    self.assert_error(tool, {**arguments, "confirm": True}, text)
        self.assertEqual(self.requests(), [])

    def test_confirmed_draft_is_created_paused_and_read_back(self):
        self.stub("POST", "/act_123/campaigns", (200, {"id": "c77"}))
        self.stub("GET", "/c77", (200, {"id": "c77", "name": "Rebajas de año", "status": "PAUSED",
                                        "effective_status": "IN_PROCESS", "objective": "OUTCOME_SALES"}))
        self.assert_result("meta_ads_create_draft", {**self.FULL, "confirm": True},
                           "✅ Borrador creado y verificado en pausa.\nCampaña: c77\nNombre: Rebajas de año\n"
                           "Objetivo: OUTCOME_SALES\nstatus: PAUSED\neffective_status: IN_PROCESS")
        self.assertEqual(self.requests(), [
            sent("POST /v21.0/act_123/campaigns?name=Rebajas+de+a%C3%B1o&objective=OUTCOME_SALES&status=PAUSED"
                 "&special_ad_categories=%5B%22HOUSING%22%2C%22CREDIT%22%5D&daily_budget=5000"),
            sent("GET /v21.0/c77?fields=id%2Cname%2Cstatus%2Ceffective_status%2Cobjective%2Cdaily_budget"),
        ])

    def test_draft_without_budget_sends_four_parameters(self):
        self.stub("POST", "/act_9/campaigns", (200, {"id": "c8"}))
        self.stub("GET", "/c8", (200, {"status": "ACTIVE", "effective_status": "PAUSED", "name": 5}))
        self.assert_result("meta_ads_create_draft", {**self.BARE, "confirm": True},
                           "✅ Borrador creado y verificado en pausa.\nCampaña: c8\nNombre: Solo nombre\n"
                           "Objetivo: OUTCOME_TRAFFIC\nstatus: ACTIVE\neffective_status: PAUSED")
        self.assertEqual(self.requests()[0],
                         "POST /v21.0/act_9/campaigns?name=Solo+nombre&objective=OUTCOME_TRAFFIC&status=PAUSED"
                         "&special_ad_categories=%5B%5D&access_token=" + TOKEN)

    def test_draft_failures(self):
        cases = [
            # (reply of the campaign POST, reply of the read-back or None, text, methods sent)
            ((400, {"error": {"message": "Cuenta deshabilitada"}}), None, "Cuenta deshabilitada", ["POST"]),
            ((200, {"id": 77}), None, "Meta no devolvió el id de la campaña creada", ["POST"]),
            ((200, {"success": True}), None, "Meta no devolvió el id de la campaña creada", ["POST"]),
            ((200, {"id": "c77"}), (403, {"error": {"message": "sin acceso"}}),
             "el borrador se creó, pero no pude verificarlo: token inválido, expirado o sin permisos: sin acceso",
             ["POST", "GET"]),
            ((200, {"id": "c77"}), (200, {"status": "ACTIVE", "effective_status": "ACTIVE"}),
             "Meta creó c77, pero la verificación no confirmó PAUSED (status=ACTIVE, effective_status=ACTIVE); "
             "no se activó desde Halvora.", ["POST", "GET"]),
            ((200, {"id": "c77"}), (200, {"id": "c77"}),
             "Meta creó c77, pero la verificación no confirmó PAUSED (status=?, effective_status=?); "
             "no se activó desde Halvora.", ["POST", "GET"]),
            # An id that is not a plain identifier is never put into a read path.
            ((200, {"id": "../act_1/campaigns"}), None,
             "el borrador se creó, pero no pude verificarlo: Meta devolvió un id de campaña inválido", ["POST"]),
        ]
        for create, read_back, text, methods in cases:
            with self.subTest(text=text):
                self.graph.clear()
                self.stub("POST", "/act_9/campaigns", create)
                if read_back:
                    self.stub("GET", "/c77", read_back)
                self.assert_error("meta_ads_create_draft", {**self.BARE, "confirm": True}, text)
                self.assertEqual([r.method for r in self.graph.requests], methods)

    def test_a_draft_whose_connection_dies_unanswered_is_sent_once(self):
        """The connection dies after Meta took the campaign POST and before
        any answer (closed, then reset): Meta may well have created the
        campaign, so the POST is never sent again, even though the reads
        before it left a kept-alive connection that a retry could use. The
        reads themselves still share one connection."""
        for reset in (False, True):
            with self.subTest(reset=reset):
                self.graph.clear()
                self.stub("GET", "/me/adaccounts", (200, {"data": []}))
                self.stub("POST", "/act_9/campaigns", hostile_replies.dropped(reset))
                out = self.run_lines([harness.call(1, "meta_ads_list_accounts", {}),
                                      harness.call(2, "meta_ads_list_accounts", {}),
                                      harness.call(3, "meta_ads_create_draft", {**self.BARE, "confirm": True})])
                self.assertEqual(len(out), 3, out)
                self.assertFalse(harness.tool_text(out[1])[1], out[1])
                text, is_error = harness.tool_text(out[2])
                self.assertTrue(is_error)
                self.assertTrue(text.startswith("no se pudo conectar con Meta: "), text)
                self.assertNotIn(TOKEN, text)
                self.assertEqual([r.method for r in self.graph.requests], ["GET", "GET", "POST"])
                first_read, second_read = self.graph.requests[:2]
                self.assertEqual(first_read.peer, second_read.peer)


def status_preview(verb, campaign, tool):
    return (f"PREVIEW (sin cambios) — esto va a {verb} la campaña {campaign}." + FOOTER +
            f"Nada cambió todavía. Si el usuario lo aprueba explícitamente, llamá {tool} otra vez con confirm=true.")


class PauseResumeTest(GuardedCase):
    def test_previews_send_nothing(self):
        self.assert_previews_without_traffic(("meta_ads_pause_campaign", None), {"campaign_id": " 42 "},
                                             status_preview("pausar", "42", "meta_ads_pause_campaign"))
        self.assert_previews_without_traffic(("meta_ads_resume_campaign", None), {"campaign_id": "42"},
                                             status_preview("reanudar", "42", "meta_ads_resume_campaign"))
        self.assert_error("meta_ads_pause_campaign", {"confirm": True}, "falta el parámetro requerido: campaign_id")
        self.assert_error("meta_ads_resume_campaign", {"campaign_id": "4/2", "confirm": True},
                          "campaign_id contiene caracteres no permitidos")
        # A dot segment would make the POST reach another Graph path ("/v21.0/.." is the root).
        for dots in (".", ".."):
            self.assert_error("meta_ads_pause_campaign", {"campaign_id": dots, "confirm": True},
                              "campaign_id contiene caracteres no permitidos")
        self.assertEqual(self.requests(), [])

    def test_confirmed_status_change_reports_the_read_back_as_it_is(self):
        cases = [
            ("meta_ads_pause_campaign", "PAUSED",
             {"name": "Verano", "status": "PAUSED", "effective_status": "PAUSED", "objective": "OUTCOME_SALES"},
             "✅ Verano — 42\nstatus: PAUSED\neffective_status: PAUSED\nobjective: OUTCOME_SALES"),
            ("meta_ads_resume_campaign", "ACTIVE",
             {"status": "ACTIVE", "effective_status": "CAMPAIGN_PAUSED"},
             "✅ (sin nombre) — 42\nstatus: ACTIVE\neffective_status: CAMPAIGN_PAUSED\nobjective: ?"),
        ]
        for tool, target, read_back, text in cases:
            with self.subTest(tool=tool):
                self.graph.clear()
                self.stub("POST", "/42", (200, {"success": True}))
                self.stub("GET", "/42", (200, read_back))
                self.assert_result(tool, {"campaign_id": "42", "confirm": True}, text)
                self.assertEqual(self.requests(), [
                    "POST /v21.0/42?status=" + target + "&access_token=" + TOKEN,
                    "GET /v21.0/42?fields=id%2Cname%2Cstatus%2Ceffective_status%2Cobjective&access_token=" + TOKEN,
                ])

    def test_status_failures(self):
        unconfirmed = "Meta no confirmó el cambio de estado de la campaña."
        cases = [
            ((200, {"success": False}), None, unconfirmed, ["POST"]),
            ((200, {"success": "true"}), None, unconfirmed, ["POST"]),
            ((200, {}), None, unconfirmed, ["POST"]),
            ((200, ""), None, unconfirmed, ["POST"]),
            ((400, {"error": {"message": "No se puede reanudar"}}), None, "No se puede reanudar", ["POST"]),
            ((200, {"success": True}), (502, "<html>bad gateway</html>"),
             "la mutación pasó, pero no pude releer la campaña: respuesta inesperada de Meta (HTTP 502)",
             ["POST", "GET"]),
        ]
        for post, read_back, text, methods in cases:
            with self.subTest(text=text, post=post):
                self.graph.clear()
                self.stub("POST", "/42", post)
                if read_back:
                    self.stub("GET", "/42", read_back)
                self.assert_error("meta_ads_resume_campaign", {"campaign_id": "42", "confirm": True}, text)
                self.assertEqual([r.method for r in self.graph.requests], methods)


class NoTokenTest(GuardedCase):
    """Without a token every preview still answers, and confirmed calls answer
    the not-connected text without any traffic."""

    STRUCTURE = {"account_id": "1", "page_id": "p1", "campaign_name": "n", "daily_budget_minor_units": "100",
                 "countries": ["co"], "destination_url": "https://x.example", "message": "m"}
    BOOST = {"account_id": "1", "page_id": "p1", "post_id": "9", "campaign_name": "n",
             "daily_budget_minor_units": "100", "countries": ["co"]}
    CALLS = [
        ("meta_ads_preview_budget_update", "meta_ads_update_budget", {"campaign_id": "1", "daily_budget_minor_units": "5"}),
        ("meta_ads_preview_draft", "meta_ads_create_draft", {"account_id": "1", "campaign_name": "n"}),
        ("meta_ads_preview_structure_draft", "meta_ads_create_structure_draft", STRUCTURE),
        (None, "meta_ads_pause_campaign", {"campaign_id": "1"}),
        (None, "meta_ads_resume_campaign", {"campaign_id": "1"}),
        ("meta_ads_preview_boost_post", "meta_ads_boost_post", BOOST),
    ]

    def test_previews_work_and_writes_report_not_connected(self):
        del self.env["META_USER_ACCESS_TOKEN"]
        for preview_only, applying, arguments in self.CALLS:
            with self.subTest(tool=applying):
                text, is_error = self.run_tool(applying, arguments)
                self.assertFalse(is_error)
                self.assertTrue(text.startswith("PREVIEW (sin cambios) — "), text)
                if preview_only:
                    self.assertEqual(self.run_tool(preview_only, {**arguments, "confirm": True}), (text, False))
                self.assert_error(applying, {**arguments, "confirm": True}, NOT_CONNECTED)
        self.assertEqual(self.requests(), [])

    def test_validation_comes_before_the_missing_token(self):
        del self.env["META_USER_ACCESS_TOKEN"]
        for _, applying, arguments in self.CALLS:
            first_key = "campaign_id" if "campaign_id" in arguments else "account_id"
            with self.subTest(tool=applying):
                self.assert_error(applying, {**arguments, first_key: " ", "confirm": True},
                                  "falta el parámetro requerido: " + first_key)


if __name__ == "__main__":
    unittest.main()
