"""spendwatch reading tools over MCP against the local Graph stand-in: the
exact requests (paths, parameter order, encoding, time ranges) and the exact
report texts; and what they say when no Graph host answers at all. The report periods end today (UTC), so expected dates are
computed here from the current UTC date."""
import datetime
import socket
import unittest

import harness
import texts
from stub_http import StubServer

TOKEN = "EAAB-secret-token-42"
NOT_CONNECTED = texts.SPENDWATCH_NOT_CONNECTED
CAMPAIGN_LIST_QUERY = ("fields=id%2Cname%2Cstatus%2Ceffective_status%2Cobjective%2Cdaily_budget%2Clifetime_budget"
                       "%2Cstart_time%2Cstop_time&effective_status=%5B%27ACTIVE%27%2C%27PAUSED%27%5D")


def period(days, offset=0):
    """(since, until): `days` UTC days ending `offset` days before today."""
    until = datetime.datetime.now(datetime.timezone.utc).date() - datetime.timedelta(days=offset)
    since = until - datetime.timedelta(days=days - 1)
    return since.isoformat(), until.isoformat()


def time_range(days, offset=0):
    since, until = period(days, offset)
    return '{"since":"%s","until":"%s"}' % (since, until)


class ReportTest(harness.ServerTest):
    """A spendwatch process per call, a Graph stand-in and a token."""

    server = "spendwatch"

    def setUp(self):
        super().setUp()
        self.graph = StubServer()
        self.addCleanup(self.graph.close)
        self.env["HALVORA_GRAPH_API_BASE_URL"] = self.graph.base_url
        self.env["META_USER_ACCESS_TOKEN"] = TOKEN

    def stub(self, path, *replies):
        self.graph.reply("GET", "/v21.0" + path, *replies)

    def tool(self, name, arguments=None):
        text, is_error = self.call_tool(name, arguments)
        self.assertNotIn(TOKEN, text)
        return text, is_error

    def report(self, name, arguments=None):
        text, is_error = self.tool(name, arguments)
        self.assertFalse(is_error, text)
        return text

    def error(self, name, arguments=None):
        text, is_error = self.tool(name, arguments)
        self.assertTrue(is_error, text)
        return text

    def requests(self):
        return [f"{r.method} {r.target}" for r in self.graph.requests]


ALL_TOOLS = [
    ("meta_ads_list_accounts", {}),
    ("meta_ads_list_pages", {}),
    ("meta_ads_list_campaigns", {}),
    ("meta_ads_insights", {"campaign_id": "c1"}),
    ("meta_ads_insights_advanced", {"campaign_id": "c1"}),
    ("meta_ads_roas", {"campaign_id": "c1"}),
    ("meta_ads_roas_with_sales", {"campaign_id": "c1", "sales_attribution": {
        "source": "crm", "campaign_id": "c1", "period_start": period(30)[0], "period_end": period(30)[1],
        "currency": "USD", "revenue": 10}}),
    ("meta_ads_compare_periods", {"campaign_id": "c1"}),
    ("meta_ads_pacing", {"campaign_id": "c1"}),
    ("meta_ads_anomalies", {"campaign_id": "c1"}),
]


class NoToken(ReportTest):
    def setUp(self):
        super().setUp()
        del self.env["META_USER_ACCESS_TOKEN"]

    def test_every_reading_tool_says_not_connected_without_any_request(self):
        for name, arguments in ALL_TOOLS:
            with self.subTest(name):
                self.assertEqual(self.error(name, arguments), NOT_CONNECTED)
        self.assertEqual(self.requests(), [])

    def test_argument_errors_still_come_first(self):
        self.assertEqual(self.error("meta_ads_roas", {}), "falta el parámetro requerido: campaign_id")
        self.assertEqual(self.error("meta_ads_pacing", {"campaign_id": "c1", "anomaly_threshold_percent": 5}),
                         "anomaly_threshold_percent debe estar entre 10 y 1000")


class Listings(ReportTest):
    def test_accounts(self):
        self.stub("/me/adaccounts", (200, {"data": [
            {"id": "act_1", "name": "Tienda Ñandú", "account_status": 1, "currency": "USD", "amount_spent": "123456"},
            {"id": "act_2", "account_status": 101, "amount_spent": 5},
            {"id": "act_3", "name": "Vieja", "account_status": 42, "currency": "COP", "amount_spent": "0"}]}))
        self.assertEqual(self.report("meta_ads_list_accounts"),
                         "Cuentas publicitarias de Meta (3):\n"
                         "• Tienda Ñandú — act_1 · estado: activa · gastado: 123456 USD\n"
                         "• (sin nombre) — act_2 · estado: cerrada · gastado: 0 \n"
                         "• Vieja — act_3 · estado: código 42 · gastado: 0 COP\n")
        self.assertEqual(self.requests(), [
            f"GET /v21.0/me/adaccounts?fields=id%2Cname%2Caccount_status%2Ccurrency%2Camount_spent"
            f"&access_token={TOKEN}"])

    def test_accounts_empty_and_graph_errors(self):
        self.stub("/me/adaccounts", (200, {"data": []}), (200, {"paging": {}}),
                  (403, {"error": {"message": "Error validating access token", "code": 190}}),
                  (502, "<html>Bad Gateway</html>"))
        self.assertEqual(self.report("meta_ads_list_accounts"), "No se encontraron cuentas publicitarias de Meta.")
        self.assertEqual(self.report("meta_ads_list_accounts"), "No se encontraron cuentas publicitarias de Meta.")
        self.assertEqual(self.error("meta_ads_list_accounts"),
                         "token inválido, expirado o sin permisos: Error validating access token")
        self.assertEqual(self.error("meta_ads_list_accounts"), "respuesta inesperada de Meta (HTTP 502)")

    def test_pages_never_ask_for_page_tokens(self):
        self.stub("/me/accounts", (200, {"data": [
            {"id": "101", "name": "Café Sol", "instagram_business_account": {"id": "9", "username": "cafesol"}},
            {"id": "102", "name": "Sin Instagram"},
            {"name": "Rara", "instagram_business_account": {"id": "8"}}]}), (200, {"data": []}))
        self.assertEqual(self.report("meta_ads_list_pages"),
                         "Páginas de Facebook disponibles (3):\n"
                         "• Café Sol — 101 · Instagram: @cafesol\n"
                         "• Sin Instagram — 102\n"
                         "• Rara — ?\n")
        self.assertEqual(self.report("meta_ads_list_pages"), "No se encontraron páginas de Facebook disponibles.")
        self.assertEqual(self.requests()[0], f"GET /v21.0/me/accounts?fields=id%2Cname%2Cinstagram_business_account"
                                             f"%7Bid%2Cusername%7D&access_token={TOKEN}")

    def test_campaigns_of_one_account(self):
        self.stub("/act_123/campaigns", (200, {"data": [
            {"id": "c1", "name": "Verano", "status": "ACTIVE", "effective_status": "ACTIVE",
             "objective": "OUTCOME_SALES", "daily_budget": "5000"},
            {"id": "c2", "name": "Invierno", "status": "PAUSED", "lifetime_budget": "90000"},
            {"id": "c3", "name": "Libre", "objective": "OUTCOME_TRAFFIC"}]}), (200, {"data": []}))
        self.assertEqual(self.report("meta_ads_list_campaigns", {"account_id": " 123 ", "limit": 10}),
                         "Campañas en act_123 (3):\n"
                         "• Verano — c1 · estado: ACTIVE · objetivo: OUTCOME_SALES · presupuesto: 5000/día\n"
                         "• Invierno — c2 · estado: PAUSED · objetivo:  · presupuesto: 90000 (total)\n"
                         "• Libre — c3 · estado: ? · objetivo: OUTCOME_TRAFFIC · presupuesto: sin presupuesto fijo\n")
        self.assertEqual(self.report("meta_ads_list_campaigns", {"account_id": "act_123", "limit": 500}),
                         "No hay campañas activas o pausadas en act_123.")
        self.assertEqual(self.requests(), [
            f"GET /v21.0/act_123/campaigns?{CAMPAIGN_LIST_QUERY}&limit=10&access_token={TOKEN}",
            f"GET /v21.0/act_123/campaigns?{CAMPAIGN_LIST_QUERY}&limit=50&access_token={TOKEN}"])

    def test_limit_rules(self):
        self.stub("/act_1/campaigns", (200, {"data": []}))
        for limit, sent in [(0, "1"), (-4, "1"), (50, "50"), (7.5, "25"), (10.0, "25"), ("10", "25"), (None, "25")]:
            self.report("meta_ads_list_campaigns", {"account_id": "act_1", "limit": limit})
            self.assertEqual(self.graph.requests[-1].query_pairs()[2], ("limit", sent), limit)

    def test_account_id_with_bad_characters_is_refused_before_any_request(self):
        for account_id in ["12 3", "act_1/../me", "1?x=2", "ñ"]:
            self.assertEqual(self.error("meta_ads_list_campaigns", {"account_id": account_id}),
                             "account_id contiene caracteres no permitidos")
        self.assertEqual(self.requests(), [])


class AllAccountsWalk(ReportTest):
    def accounts(self, *rows):
        self.stub("/me/adaccounts", (200, {"data": list(rows)}))

    def campaigns(self, account, count, prefix="x"):
        rows = [{"id": f"{prefix}{i}", "name": f"C{i}", "effective_status": "PAUSED", "objective": "OUTCOME_LEADS",
                 "daily_budget": "1000"} for i in range(count)]
        self.stub(f"/{account}/campaigns", (200, {"data": rows}))

    def test_blocks_until_the_limit_is_reached(self):
        self.accounts({"id": "act_1", "name": "Uno"}, {"id": "act_2"}, {"id": "act_3", "name": "Tres"})
        self.campaigns("act_1", 8, "a")
        self.campaigns("act_2", 9, "b")
        text = self.report("meta_ads_list_campaigns", {"limit": 10})
        self.assertTrue(text.startswith("Campañas en Uno (8):\n• C0 — a0 · estado: PAUSED · objetivo: OUTCOME_LEADS"
                                        " · presupuesto: 1000/día\n"), text)
        self.assertIn("\n• C7 — a7 · estado: PAUSED · objetivo: OUTCOME_LEADS · presupuesto: 1000/día\n"
                      "Campañas en act_2 (9):\n• C0 — b0 ", text)
        self.assertEqual(text.count("\n• "), 17)  # 8 + 9 campaigns
        self.assertTrue(text.endswith("• C8 — b8 · estado: PAUSED · objetivo: OUTCOME_LEADS · presupuesto: 1000/día\n"))
        self.assertEqual(self.requests(), [
            f"GET /v21.0/me/adaccounts?fields=id%2Cname&access_token={TOKEN}",
            f"GET /v21.0/act_1/campaigns?{CAMPAIGN_LIST_QUERY}&limit=10&access_token={TOKEN}",
            f"GET /v21.0/act_2/campaigns?{CAMPAIGN_LIST_QUERY}&limit=10&access_token={TOKEN}"])

    def test_a_full_first_account_stops_the_walk(self):
        self.accounts({"id": "act_1", "name": "Uno"}, {"id": "act_2", "name": "Dos"})
        self.campaigns("act_1", 10)
        text = self.report("meta_ads_list_campaigns", {"limit": 10})
        self.assertTrue(text.startswith("Campañas en Uno (10):\n"))
        self.assertNotIn("Dos", text)
        self.assertEqual(len(self.requests()), 2)

    def test_accounts_without_campaigns_or_without_text_ids(self):
        self.accounts({"id": 5, "name": "Número"}, {"name": "Sin id"}, {"id": ".."}, {"id": "."},
                      {"id": "act_1", "name": "Uno"},
                      {"id": "act_2", "name": "Dos"})
        self.stub("/act_1/campaigns", (200, {"data": []}))
        self.campaigns("act_2", 1)
        self.assertEqual(self.report("meta_ads_list_campaigns", {"account_id": "   "}),
                         "Campañas en Dos (1):\n"
                         "• C0 — x0 · estado: PAUSED · objetivo: OUTCOME_LEADS · presupuesto: 1000/día\n")
        self.assertEqual([r.path for r in self.graph.requests],
                         ["/v21.0/me/adaccounts", "/v21.0/act_1/campaigns", "/v21.0/act_2/campaigns"])

    def test_nothing_to_list(self):
        self.accounts()
        self.assertEqual(self.report("meta_ads_list_campaigns"), "No se encontraron cuentas publicitarias de Meta.")
        self.graph.clear()
        self.accounts({"id": "act_1"}, {"id": "act_2"})
        self.stub("/act_1/campaigns", (200, {"data": []}))
        self.stub("/act_2/campaigns", (200, {}))
        self.assertEqual(self.report("meta_ads_list_campaigns"),
                         "No hay campañas activas o pausadas en ninguna cuenta.")

    def test_a_failing_account_ends_the_listing_with_its_label(self):
        self.accounts({"id": "act_1", "name": "Uno"}, {"id": "act_2", "name": "Dos"}, {"id": "act_3"})
        self.campaigns("act_1", 2)
        self.stub("/act_2/campaigns", (400, {"error": {"message": "Unsupported get request."}}))
        self.assertEqual(self.error("meta_ads_list_campaigns"), "Dos: Unsupported get request.")
        self.assertEqual(len(self.requests()), 3)
        self.graph.clear()
        self.accounts({"id": "act_9"})
        self.stub("/act_9/campaigns", (401, {"error": {}}))
        self.assertEqual(self.error("meta_ads_list_campaigns"),
                         "act_9: token inválido, expirado o sin permisos: error desconocido")

    def test_listed_ids_stay_one_path_segment(self):
        self.accounts({"id": "act_1/../me?x", "name": "Rara"})
        self.stub("/act_1%2F..%2Fme%3Fx/campaigns", (200, {"data": []}))
        self.assertEqual(self.report("meta_ads_list_campaigns"),
                         "No hay campañas activas o pausadas en ninguna cuenta.")
        self.assertEqual(self.graph.requests[1].path, "/v21.0/act_1%2F..%2Fme%3Fx/campaigns")


class Insights(ReportTest):
    def test_basic_metrics_request_and_text(self):
        since, until = period(30)
        self.stub("/c1/insights", (200, {"data": [
            {"spend": "12.50", "impressions": "1000", "clicks": "25", "ctr": "2.5"}, {"spend": "99"}]}))
        self.assertEqual(self.report("meta_ads_insights", {"campaign_id": " c1 "}),
                         f"Métricas de la campaña c1 — últimos 30 días ({since} a {until}):\n"
                         "Gasto: 12.50\nImpresiones: 1000\nClics: 25\nCTR: 2.5%")
        self.assertEqual(self.requests(), [
            f"GET /v21.0/c1/insights?fields=spend%2Cimpressions%2Cclicks%2Cctr&time_range=%7B%22since%22%3A%22"
            f"{since}%22%2C%22until%22%3A%22{until}%22%7D&access_token={TOKEN}"])

    def test_values_that_are_not_text_print_zero(self):
        self.stub("/c1/insights", (200, {"data": [{"spend": 12.5, "clicks": None}]}))
        text = self.report("meta_ads_insights", {"campaign_id": "c1", "days": 7})
        since, until = period(7)
        self.assertEqual(text, f"Métricas de la campaña c1 — últimos 7 días ({since} a {until}):\n"
                               "Gasto: 0\nImpresiones: 0\nClics: 0\nCTR: 0%")

    def test_no_activity_and_day_counts(self):
        self.stub("/c1/insights", (200, {"data": []}))
        for days, counted in [(500, 90), (0, 1), (-3, 1), (7.0, 30), ("7", 30), (None, 30), (12, 12)]:
            with self.subTest(days=days):
                since, until = period(counted)
                self.assertEqual(self.report("meta_ads_insights", {"campaign_id": "c1", "days": days}),
                                 f"Métricas de la campaña c1 — últimos {counted} días ({since} a {until}):\n"
                                 "Sin actividad registrada en este periodo.")
                self.assertEqual(self.graph.requests[-1].query_pairs()[1], ("time_range", time_range(counted)))

    def test_campaign_id_checks_and_graph_errors(self):
        self.assertEqual(self.error("meta_ads_insights", {"campaign_id": "  "}),
                         "falta el parámetro requerido: campaign_id")
        self.assertEqual(self.error("meta_ads_insights", {"campaign_id": "c1/insights"}),
                         "campaign_id contiene caracteres no permitidos")
        # "." and ".." would step out of the campaign's path ("/v21.0/../insights" is "/insights").
        for name, extra in [("meta_ads_insights", {}), ("meta_ads_insights_advanced", {"level": "ad"}),
                            ("meta_ads_roas", {}), ("meta_ads_roas_with_sales", {"sales_attribution": {}}),
                            ("meta_ads_compare_periods", {}), ("meta_ads_pacing", {}), ("meta_ads_anomalies", {})]:
            for campaign_id in [".", " .. "]:
                with self.subTest(name, campaign_id=campaign_id):
                    self.assertEqual(self.error(name, {"campaign_id": campaign_id, **extra}),
                                     "campaign_id contiene caracteres no permitidos")
        self.assertEqual(self.requests(), [])
        self.stub("/c1/insights", (400, {"error": {"message": "(#100) Invalid campaign"}}))
        self.assertEqual(self.error("meta_ads_insights", {"campaign_id": "c1"}), "(#100) Invalid campaign")


ADVANCED_FIELDS = ("date_start,date_stop,spend,impressions,reach,frequency,clicks,unique_clicks,inline_link_clicks,"
                   "outbound_clicks,ctr,cpc,cpm,actions,action_values,conversions,conversion_values,purchase_roas,"
                   "cost_per_action_type,website_ctr")


class AdvancedInsights(ReportTest):
    def setUp(self):
        super().setUp()
        self.stub("/c1/insights", (200, {"data": []}))

    def sent(self, arguments):
        self.report("meta_ads_insights_advanced", {"campaign_id": "c1", **arguments})
        return self.graph.requests[-1].query_pairs()

    def test_parameters_in_order(self):
        self.assertEqual(self.sent({}), [("fields", ADVANCED_FIELDS), ("time_range", time_range(30)),
                                         ("level", "campaign"), ("time_increment", "all_days"),
                                         ("access_token", TOKEN)])
        self.assertEqual(self.sent({"level": " ad ", "breakdown": "age", "time_increment": "1", "days": 14}),
                         [("fields", ADVANCED_FIELDS), ("time_range", time_range(14)), ("level", "ad"),
                          ("time_increment", "1"), ("breakdowns", "age"), ("access_token", TOKEN)])
        self.assertEqual(self.sent({"time_increment": "all", "level": "", "breakdown": " "})[2:4],
                         [("level", "campaign"), ("time_increment", "all_days")])
        self.assertEqual(self.sent({"time_increment": 1})[3], ("time_increment", "all_days"))

    def test_daily_rows(self):
        self.graph.clear()
        self.stub("/c1/insights", (200, {"data": [
            {"date_start": "2024-03-01", "date_stop": "2024-03-01", "spend": "12.3456", "reach": "900",
             "impressions": "1000", "frequency": "1.111", "clicks": "25", "unique_clicks": "20", "ctr": "2.5",
             "cpc": "0.49", "cpm": "12.35", "actions": [{"action_type": "purchase", "value": "2"},
                                                        {"action_type": "omni_purchase", "value": "3"}],
             "action_values": [{"action_type": "purchase", "value": "100"}],
             "purchase_roas": [{"action_type": "omni_purchase", "value": "3.456"}]},
            {"date_start": "2024-03-02", "date_stop": "2024-03-02", "spend": 0}]}))
        since, until = period(30)
        text = self.report("meta_ads_insights_advanced",
                           {"campaign_id": "c1", "breakdown": "country", "time_increment": "1", "level": "adset"})
        self.assertEqual(text,
                         f"Reporte avanzado de c1 — últimos 30 días ({since} a {until}) · nivel: adset · "
                         "desglose: country:\n"
                         "Filas: 2\n"
                         "• 2024-03-01 a 2024-03-01 [0] · gasto: 12.35 · alcance: 900.00 · impresiones: 1000.00 · "
                         "frecuencia: 1.11 · clics: 25.00 · clics únicos: 20.00 · CTR: 2.50% · CPC: 0.49 · CPM: 12.35"
                         " · conversiones de compra: 5.00 · compras: 5.00 · valor compras: 100.00 · ROAS: 3.46x\n"
                         "• 2024-03-02 a 2024-03-02 [1] · gasto: 0.00 · alcance: n/d · impresiones: n/d · "
                         "frecuencia: n/d · clics: n/d · clics únicos: n/d · CTR: n/d% · CPC: n/d · CPM: n/d · "
                         "conversiones de compra: n/d · compras: n/d · valor compras: n/d · "
                         "ROAS: no disponible (Meta no devolvió valor de compra)\n")

    def test_validation_in_order(self):
        self.graph.clear()
        cases = [
            ({"level": "campaign"}, "falta el parámetro requerido: campaign_id"),
            ({"campaign_id": "c1", "level": "account", "breakdown": "AGE"}, "level debe ser campaign, adset o ad"),
            ({"campaign_id": "c1", "level": "Campaign"}, "level debe ser campaign, adset o ad"),
            ({"campaign_id": "c1", "breakdown": "AGE", "time_increment": "7"},
             "breakdown no soportado para este reporte"),
            ({"campaign_id": "c1", "breakdown": "region"}, "breakdown no soportado para este reporte"),
            ({"campaign_id": "c1", "time_increment": "all_days"}, "time_increment debe ser all o 1"),
            ({"campaign_id": "c1", "time_increment": "monthly"}, "time_increment debe ser all o 1"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments):
                self.assertEqual(self.error("meta_ads_insights_advanced", arguments), message)
        self.assertEqual(self.requests(), [])


class Roas(ReportTest):
    def test_first_row_only_and_the_request(self):
        since, until = period(30)
        self.stub("/c1/insights", (200, {"data": [
            {"spend": "25", "action_values": [{"action_type": "purchase", "value": "50"}],
             "purchase_roas": [{"action_type": "omni_purchase", "value": 3.456}]},
            {"spend": "1000", "action_values": [{"action_type": "purchase", "value": "1"}]}]}))
        self.assertEqual(self.report("meta_ads_roas", {"campaign_id": "c1"}),
                         f"ROAS de c1 — últimos 30 días ({since} a {until}):\n"
                         "Gasto: 25.00\n"
                         "Valor de compras atribuido: 50.00\n"
                         "ROAS: 3.46x\n"
                         "No es una estimación: si Meta no reporta conversiones o valor atribuido, Halvora no "
                         "inventa el resultado.")
        self.assertEqual(self.requests(), [
            "GET /v21.0/c1/insights?fields=spend%2Cactions%2Caction_values%2Cconversion_values%2Cpurchase_roas"
            f"&time_range=%7B%22since%22%3A%22{since}%22%2C%22until%22%3A%22{until}%22%7D&access_token={TOKEN}"])

    def test_missing_values_are_not_guessed(self):
        since, until = period(3)
        self.stub("/c1/insights", (200, {"data": [{"spend": "40"}]}), (200, {"data": []}))
        self.assertEqual(self.report("meta_ads_roas", {"campaign_id": "c1", "days": 3}),
                         f"ROAS de c1 — últimos 3 días ({since} a {until}):\n"
                         "Gasto: 40.00\n"
                         "Valor de compras atribuido: n/d\n"
                         "ROAS: no disponible (Meta no devolvió valor de compra)\n"
                         "No es una estimación: si Meta no reporta conversiones o valor atribuido, Halvora no "
                         "inventa el resultado.")
        self.assertEqual(self.report("meta_ads_roas", {"campaign_id": "c1", "days": 3}),
                         f"ROAS de c1 — últimos 3 días ({since} a {until}): sin datos.")


class UnreachableGraph(harness.ServerTest):
    """Nothing listens at the Graph base URL."""

    TOKEN = "EAAB tok+en/=&?"  # characters that form encoding must escape
    ENCODED_TOKEN = "EAAB+tok%2Ben%2F%3D%26%3F"

    def test_server_reports_an_unreachable_host_without_url_or_token(self):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            closed_port = s.getsockname()[1]
        self.env["HALVORA_GRAPH_API_BASE_URL"] = f"http://127.0.0.1:{closed_port}"
        self.env["META_USER_ACCESS_TOKEN"] = self.TOKEN
        out, err, code = harness.run("spendwatch", [harness.call(1, "meta_ads_list_accounts", {}),
                                                    harness.call(2, "meta_ads_list_pages")], env=self.env)
        self.assertEqual((err, code), (b"", 0))
        self.assertEqual(len(out), 2)
        for line in out:
            text, is_error = harness.tool_text(line)
            self.assertTrue(is_error)
            self.assertTrue(text.startswith("no se pudo conectar con Meta: "), text)
            for secret_or_url in (self.TOKEN, self.ENCODED_TOKEN, "v21.0", "http://"):
                self.assertNotIn(secret_or_url, line)


if __name__ == "__main__":
    unittest.main()
