"""spendwatch reports about money over time: ROAS against sales/CRM revenue,
period comparison, budget pacing and daily anomalies, against the local
Graph stand-in."""
import unittest

import test_spendwatch_reports as base
from test_spendwatch_reports import TOKEN, period

SNAPSHOT_REQUEST = ("GET /v21.0/c1?fields=id%2Cname%2Cstatus%2Ceffective_status%2Cdaily_budget%2Caccount_id"
                    f"&access_token={TOKEN}")
CURRENCY_REQUEST = f"GET /v21.0/act_77?fields=currency&access_token={TOKEN}"
SALES_FOOTER = ("No se suman ventas/CRM y valor atribuido por Meta: podrían solaparse. Si las monedas o el periodo no "
                "coinciden, Halvora deja el ROAS combinado no disponible.")


def insights_request(days, offset=0, daily=False):
    since, until = period(days, offset)
    return ("GET /v21.0/c1/insights?fields=date_start%2Cdate_stop%2Cspend%2Cimpressions%2Cclicks%2Cactions"
            "%2Caction_values%2Cconversion_values%2Cpurchase_roas"
            f"&time_range=%7B%22since%22%3A%22{since}%22%2C%22until%22%3A%22{until}%22%7D" +
            ("&time_increment=1" if daily else "") + f"&access_token={TOKEN}")


def daily_rows(*spends, **last):
    rows = []
    for i, spend in enumerate(spends):
        row = {"date_start": f"2024-03-{i + 1:02d}", "date_stop": f"2024-03-{i + 1:02d}"}
        if spend is not None:
            row["spend"] = spend
        rows.append(row)
    rows[-1].update(last)
    return {"data": rows}


def payload(**changes):
    since, until = period(30)
    sales = {"source": " shopify ", "campaign_id": "c1", "period_start": since, "period_end": until,
             "currency": "usd", "revenue": 1000, "orders": 12}
    sales.update(changes)
    return sales


class SalesRoas(base.ReportTest):
    def setUp(self):
        super().setUp()
        self.stub("/c1", (200, {"account_id": "77", "id": "c1"}))
        self.stub("/act_77", (200, {"currency": "USD"}))
        self.stub("/c1/insights", (200, {"data": [
            {"spend": "200", "action_values": [{"action_type": "purchase", "value": "300"}]}, {"spend": 50}]}))

    def test_report_and_requests(self):
        since, until = period(30)
        self.assertEqual(self.report("meta_ads_roas_with_sales", {"campaign_id": "c1", "sales_attribution": payload()}),
                         f"ROAS con ventas/CRM de c1 — {since} a {until}:\n"
                         "Gasto Meta: 250.00 USD\n"
                         "Fuente canónica: shopify\n"
                         "Ventas/CRM: 1000.00 USD\n"
                         "Órdenes: 12\n"
                         "ROAS ventas/CRM sobre gasto Meta: 4.00x\n"
                         f"Payload verificado: campaña c1 · periodo {since} a {until}\n"
                         "\n"
                         "Meta purchase ROAS atribuido: 1.20x\n" + SALES_FOOTER)
        self.assertEqual(self.requests(), [f"GET /v21.0/c1?fields=account_id&access_token={TOKEN}", CURRENCY_REQUEST,
                                           insights_request(30)])

    def test_other_currency_and_missing_orders(self):
        text = self.report("meta_ads_roas_with_sales", {
            "campaign_id": "c1", "days": 7,
            "sales_attribution": payload(currency="EUR", orders=0, period_start=period(7)[0])})
        self.assertIn("\nVentas/CRM: 1000.00 EUR\nÓrdenes: 0\n"
                      "ROAS ventas/CRM sobre gasto Meta: no disponible (monedas diferentes)\n", text)
        sales = payload()
        del sales["orders"]
        text = self.report("meta_ads_roas_with_sales", {"campaign_id": "c1", "sales_attribution": sales})
        self.assertIn("\nÓrdenes: n/d\nROAS ventas/CRM sobre gasto Meta: 4.00x\n", text)

    def test_negative_zero_revenue_reads_as_zero(self):
        text = self.report("meta_ads_roas_with_sales", {"campaign_id": "c1", "sales_attribution": payload(revenue=-0.0)})
        self.assertIn("\nVentas/CRM: 0.00 USD\nÓrdenes: 12\nROAS ventas/CRM sobre gasto Meta: 0.00x\n", text)

    def test_payload_checks_come_before_any_request(self):
        day_before = period(30, 1)[0]
        cases = [
            ({"campaign_id": "c1"}, "falta el parámetro requerido: sales_attribution"),
            ({"sales_attribution": payload()}, "falta el parámetro requerido: campaign_id"),
            ({"campaign_id": "c1", "sales_attribution": None}, "sales_attribution debe ser un objeto"),
            ({"campaign_id": "c1", "sales_attribution": payload(period_start=day_before)},
             "sales_attribution debe cubrir exactamente el periodo solicitado"),
            ({"campaign_id": "c1", "days": 7, "sales_attribution": payload()},
             "sales_attribution debe cubrir exactamente el periodo solicitado"),
            ({"campaign_id": "c1", "sales_attribution": payload(revenue="100")},
             "sales_attribution.revenue debe ser un número no negativo"),
            ({"campaign_id": "c1", "sales_attribution": payload(campaign_id="c2")},
             "sales_attribution.campaign_id no coincide con la campaña"),
            ({"campaign_id": "c1", "sales_attribution": payload(source="a" * 101)},
             "sales_attribution.source es requerido y debe ser seguro"),
            ({"campaign_id": "c1", "sales_attribution": payload(orders=-1)},
             "sales_attribution.orders debe ser un entero no negativo"),
        ]
        for arguments, message in cases:
            with self.subTest(message):
                self.assertEqual(self.error("meta_ads_roas_with_sales", arguments), message)
        self.assertEqual(self.requests(), [])

    def test_account_and_currency_answers(self):
        arguments = {"campaign_id": "c1", "sales_attribution": payload()}
        for campaign, message in [({"id": "c1"}, "Meta no devolvió account_id para verificar la moneda"),
                                  ({"account_id": 77}, "Meta no devolvió account_id para verificar la moneda"),
                                  ({"account_id": ""}, "Meta devolvió un account_id inválido"),
                                  ({"account_id": "77/x"}, "Meta devolvió un account_id inválido")]:
            self.graph.clear()
            self.stub("/c1", (200, campaign))
            self.assertEqual(self.error("meta_ads_roas_with_sales", arguments), message)
            self.assertEqual(len(self.requests()), 1)
        self.graph.clear()
        self.stub("/c1", (200, {"account_id": "act_77"}))
        self.stub("/act_77", (200, {"currency": "US"}))
        self.assertEqual(self.error("meta_ads_roas_with_sales", arguments),
                         "Meta no devolvió una moneda ISO válida para la cuenta")
        self.assertEqual([r.path for r in self.graph.requests], ["/v21.0/c1", "/v21.0/act_77"])

    def test_no_spend_names_the_source(self):
        since, until = period(30)
        self.graph.clear()
        self.stub("/c1", (200, {"account_id": "77"}))
        self.stub("/act_77", (200, {"currency": "USD"}))
        self.stub("/c1/insights", (200, {"data": [{"spend": "0"}]}))
        self.assertEqual(self.report("meta_ads_roas_with_sales", {"campaign_id": "c1", "sales_attribution": payload()}),
                         f"ROAS con ventas/CRM de c1 — últimos 30 días ({since} a {until}): sin gasto Meta "
                         "disponible; no se calculó ROAS. Fuente externa: shopify.")


class ComparePeriods(base.ReportTest):
    def test_two_equal_periods_and_the_cells(self):
        self.stub("/c1/insights",
                  (200, {"data": [{"spend": "75", "impressions": "1000", "clicks": "30",
                                   "actions": [{"action_type": "purchase", "value": "3"}]}]}),
                  (200, {"data": [{"spend": "50", "impressions": "0", "clicks": "40"}]}))
        since, until = period(7)
        previous_since, previous_until = period(7, 7)
        self.assertEqual(self.report("meta_ads_compare_periods", {"campaign_id": "c1", "days": 7}),
                         f"Comparación de c1 — periodo actual {since} a {until} vs. periodo anterior "
                         f"{previous_since} a {previous_until}:\n"
                         "Gasto: 75.00 (+50.00%)\n"
                         "Impresiones: 1000.00 (variación % n/d: base 0)\n"
                         "Clics: 30.00 (-25.00%)\n"
                         "Compras atribuidas: n/d (falta uno de los periodos)\n"
                         "Valor de compras atribuido: n/d (falta uno de los periodos)\n"
                         "ROAS atribuido: n/d (falta uno de los periodos)\n"
                         "\n"
                         "La variación es actual vs. anterior; si la base es 0 o falta un dato, la variación "
                         "porcentual queda no disponible.")
        self.assertEqual(self.requests(), [insights_request(7), insights_request(7, 7)])

    def test_an_error_in_either_period_ends_the_tool(self):
        self.stub("/c1/insights", (200, {"data": []}), (500, ""))
        self.assertEqual(self.error("meta_ads_compare_periods", {"campaign_id": "c1"}),
                         "Meta respondió vacío (HTTP 500)")
        self.assertEqual(self.requests(), [insights_request(30), insights_request(30, 30)])


class Pacing(base.ReportTest):
    def setUp(self):
        super().setUp()
        self.stub("/c1", (200, {"id": "c1", "name": "Verano", "status": "ACTIVE", "effective_status": "ACTIVE",
                                "daily_budget": "5000", "account_id": "77"}))

    def test_pacing_against_the_budget_with_anomalies(self):
        self.stub("/act_77", (200, {"currency": " usd "}))
        self.stub("/c1/insights", (200, daily_rows("30", "30", "30", "30", "30", "30", "65")))
        since, until = period(7)
        self.assertEqual(self.report("meta_ads_pacing", {"campaign_id": "c1"}),
                         f"Pacing de c1 — {since} a {until} · estado: ACTIVE:\n"
                         "Presupuesto diario: 5000.00 minor units = 50.00 USD\n"
                         "Gasto esperado del periodo: 350.00 USD\n"
                         "Gasto real: 245.00 USD\n"
                         "Pacing: 70.00%\n"
                         "\n"
                         "Anomalías observables:\n"
                         "• 2024-03-07: gasto 65.00, promedio previo 30.00 (+116.67%)")
        self.assertEqual(self.requests(), [SNAPSHOT_REQUEST, CURRENCY_REQUEST,
                                           insights_request(7, daily=True)])

    def test_yen_has_no_minor_units(self):
        self.stub("/act_77", (200, {"currency": "JPY"}))
        self.stub("/c1/insights", (200, daily_rows("5000", "5000", impressions="10")))
        text = self.report("meta_ads_pacing", {"campaign_id": "c1", "anomaly_threshold_percent": 10})
        self.assertIn("\nPresupuesto diario: 5000.00 minor units = 5000.00 JPY\n"
                      "Gasto esperado del periodo: 35000.00 JPY\nGasto real: 10000.00 JPY\nPacing: 28.57%\n\n"
                      "Anomalías observables:\nSin anomalías según este umbral.", text)

    def test_no_spend_reported(self):
        self.stub("/act_77", (200, {"currency": "USD"}))
        self.stub("/c1/insights", (200, {"data": []}))
        since, until = period(14)
        self.assertEqual(self.report("meta_ads_pacing", {"campaign_id": "c1", "days": 14}),
                         f"Pacing de c1 — {since} a {until}: Meta no devolvió gasto; no se calculó pacing.")

    def test_unusable_snapshots(self):
        cases = [
            ({"lifetime_budget": "90000", "account_id": "77"}, "Meta no devolvió daily_budget para esta campaña"),
            ({"daily_budget": "0", "account_id": "77"}, "Meta no devolvió daily_budget para esta campaña"),
            ({"daily_budget": "abc", "account_id": "77"}, "Meta no devolvió daily_budget para esta campaña"),
            ({"daily_budget": "inf", "account_id": "77"}, "Meta no devolvió daily_budget para esta campaña"),
            ({"daily_budget": "NaN", "account_id": "77"}, "Meta no devolvió daily_budget para esta campaña"),
            ({"daily_budget": "-5000", "account_id": "77"}, "Meta no devolvió daily_budget para esta campaña"),
            ({"daily_budget": 5000}, "Meta no devolvió un account_id válido para pacing"),
            ({"daily_budget": "5000", "account_id": 77}, "Meta no devolvió un account_id válido para pacing"),
            ({"daily_budget": "5000", "account_id": "7 7"}, "Meta no devolvió un account_id válido para pacing"),
        ]
        for snapshot, message in cases:
            with self.subTest(snapshot):
                self.graph.clear()
                self.stub("/c1", (200, snapshot))
                self.assertEqual(self.error("meta_ads_pacing", {"campaign_id": "c1"}), message)
                self.assertEqual(len(self.requests()), 1)

    def test_threshold_checked_before_any_request(self):
        for threshold in [9.99, 1000.5, -50]:
            self.assertEqual(self.error("meta_ads_pacing", {"campaign_id": "c1", "anomaly_threshold_percent": threshold}),
                             "anomaly_threshold_percent debe estar entre 10 y 1000")
        self.assertEqual(self.requests(), [])


class Anomalies(base.ReportTest):
    def test_spike_against_the_previous_average(self):
        self.stub("/c1", (200, {"status": "PAUSED"}))
        self.stub("/c1/insights", (200, daily_rows("10", "10", "10", "30")))
        since, until = period(30)
        self.assertEqual(self.report("meta_ads_anomalies", {"campaign_id": "c1"}),
                         f"Anomalías de c1 — {since} a {until} · umbral: 50.00%:\n"
                         "• 2024-03-04: gasto 30.00, promedio previo 10.00 (+200.00%)\n"
                         "\n"
                         "Esto señala desviaciones observables, no determina su causa.")
        self.assertEqual(self.requests(), [SNAPSHOT_REQUEST, insights_request(30, daily=True)])
        text = self.report("meta_ads_anomalies", {"campaign_id": "c1", "anomaly_threshold_percent": 250})
        self.assertIn("· umbral: 250.00%:\nSin anomalías según este umbral.\n\n", text)
        text = self.report("meta_ads_anomalies", {"campaign_id": "c1", "anomaly_threshold_percent": "250"})
        self.assertIn("· umbral: 50.00%:\n", text)

    def test_active_campaign_without_delivery_on_the_last_day(self):
        self.stub("/c1", (200, {"status": "PAUSED", "effective_status": "ACTIVE"}),
                  (200, {"status": "PAUSED"}))
        self.stub("/c1/insights", (200, daily_rows("10", None, impressions=0)))
        since, until = period(5)
        self.assertEqual(self.report("meta_ads_anomalies", {"campaign_id": "c1", "days": 5}),
                         f"Anomalías de c1 — {since} a {until} · umbral: 50.00%:\n"
                         "• último día: campaña ACTIVE sin impresiones ni gasto reportado\n"
                         "\n"
                         "Esto señala desviaciones observables, no determina su causa.")
        self.assertIn("Sin anomalías según este umbral.", self.report("meta_ads_anomalies", {"campaign_id": "c1"}))

    def test_graph_errors_pass_unchanged(self):
        self.stub("/c1", (403, {"error": {"message": "(#200) Permissions error"}}))
        self.assertEqual(self.error("meta_ads_anomalies", {"campaign_id": "c1"}),
                         "token inválido, expirado o sin permisos: (#200) Permissions error")
        self.assertEqual(len(self.requests()), 1)


if __name__ == "__main__":
    unittest.main()
