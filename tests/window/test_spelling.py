"""Text fields are spell-checked in the languages of the user's locale where a
dictionary is installed (Debian's en_US hunspell dictionary here); a locale
without one changes nothing else."""

import unittest

from harness import Session, event, wait_until

# A text field over the whole page, focused, light text on the dark window.
EDITOR = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>editor</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }
           textarea { position: fixed; inset: 0; width: 100%; height: 100%; box-sizing: border-box; border: 0;
                      padding: 40px; background: #0e0f16; color: #e4e6f0; font: 28px sans-serif;
                      outline: none; resize: none; caret-color: transparent; }</style>
    <script src="/report.js"></script></head>
    <body><textarea id="t" spellcheck="true" autofocus></textarea>
    <script>
      document.getElementById('t').addEventListener('input', function (e) {
        zmReport('typed', {value: e.target.value});
      });
    </script></body></html>
    """

TYPED = "Thsi sentense is wrnog "


def reddish(colour):
    r, g, b = (int(colour[i:i + 2], 16) for i in (0, 2, 4))
    return r > 150 and g < 110 and b < 110


class SpellingTest(unittest.TestCase):
    def marks_after_typing(self, lang):
        """How many reddish pixels the typed line shows in a shell started with LANG=`lang`."""
        with Session(pages={"dashboard.html": EDITOR},
                     expect_log=[(r"Gtk-WARNING \*\*: .*Locale not supported by C library",
                                  "the test names locales by what they are called, generated on this machine or"
                                  " not; GTK warns about one the C library lacks, and the spelling languages come"
                                  " from the name all the same")]) as s:
            app, window, _ = s.start(env={"LANG": lang, "LANGUAGE": "", "LC_ALL": ""})
            geometry = s.settled_geometry(window)
            s.click(int(geometry.centre[0]), int(geometry.centre[1]))
            s.type_text(TYPED, delay=40)
            s.wait_report(event("typed", value=TYPED))

            def count():
                shot = s.screenshot()
                return sum(1 for y in range(geometry.y + 30, geometry.y + 130, 1)
                           for x in range(geometry.x + 30, geometry.x + 800, 2) if reddish(shot.pixel(x, y)))

            # Words are checked, and marked, a moment after they are typed.
            try:
                marks = wait_until(count, 5, "spelling marks", interval=0.5)
            except AssertionError:
                marks = 0
            self.assertTrue(app.running())
            return marks

    def test_misspelled_words_are_marked_where_a_dictionary_exists(self):
        self.assertGreater(self.marks_after_typing("en_US.UTF-8"), 10)

    def test_a_locale_without_a_dictionary_marks_nothing_and_breaks_nothing(self):
        self.assertEqual(self.marks_after_typing("xx_YY.UTF-8"), 0)


if __name__ == "__main__":
    unittest.main()
