"""Input-method pre-edit text is not drawn inside the page: the web view asks
the input method to keep pre-edit to itself, so the page sees no composition
and only the committed text arrives.

The input method is tests/window/preedit_im_module.c, which, like the
desktop's input methods, offers pre-edit to the application only while the
application has not turned it off."""

import os
import unittest

from harness import Session, event

IM_MODULE = os.environ.get("ZELVO_TEST_IM_MODULE", "")

# Reports every composition event and, on each input event, the field's value.
PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>preedit</title>
    <script src="/report.js"></script></head>
    <body style="margin: 0">
    <input id="field" style="position: fixed; inset: 0; font-size: 40px">
    <script>
      const field = document.getElementById('field');
      ['compositionstart', 'compositionupdate', 'compositionend'].forEach(function (type) {
        field.addEventListener(type, function (e) { zmReport('ime', {type: type, data: e.data, value: field.value}); });
      });
      field.addEventListener('input', function (e) {
        zmReport('ime', {type: 'input', composing: e.isComposing, value: field.value});
      });
      zmLoadReported.then(function () { field.focus(); zmReport('focused'); });
    </script></body></html>
    """


class PreeditTest(unittest.TestCase):
    def test_composed_text_arrives_without_pre_edit_in_the_page(self):
        if not os.path.isfile(IM_MODULE):
            self.fail(f"ZELVO_TEST_IM_MODULE does not name the test input method: {IM_MODULE!r}")
        with Session(pages={"dashboard.html": PAGE}) as s:
            cache = s.root / "immodules.cache"
            cache.write_text(f'"{IM_MODULE}"\n"zelvo-test-preedit" "Pre-edit test input method" "" "" "*"\n')
            app, window, _ = s.start(env={"GTK_IM_MODULE_FILE": str(cache), "GTK_IM_MODULE": "zelvo-test-preedit"})
            s.wait_report(event("focused"), after=0)
            x, y = (int(v) for v in s.settled_geometry(window).centre)
            s.click(x, y)
            start = s.mark()
            s.key("F8", "a", "b", "c", "space", "x")
            final = s.wait_report(lambda line: (line.get("report") or {}).get("type") == "input"
                                  and (line["report"].get("value") or "").endswith("x"), after=start)
            self.assertEqual(final["report"]["value"], "cbax", "the composed text was committed")
            reports = [r for r in s.page_reports(start) if r.get("event") == "ime"]
            # No pre-edit reached the page: no composition started or changed
            # (the engine ends one with the committed text), and the field
            # never held the text while it was being composed.
            self.assertEqual([r for r in reports if r["type"] in ("compositionstart", "compositionupdate")], [],
                             reports)
            self.assertTrue(all(r["value"] in ("", "cba", "cbax") for r in reports), reports)
            self.assertTrue(app.running())


if __name__ == "__main__":
    unittest.main()
