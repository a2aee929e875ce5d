"""What a page draws reaches the screen on the software path (no GL
compositing), which the shell takes where the GL renderer is a software one:
WebGL, a 2D canvas, a CSS transform and a CSS animation, a long page
scrolled to its end, page zoom, and a playing video. Mesa is told to use its software renderer
(LIBGL_ALWAYS_SOFTWARE), so the path is the same on any machine; the shell's
debug log says which path it took. The find bar, the download bar, the error
pages and a page's fullscreen have their own in-window tests, which run on the
same path wherever the renderer is a software one."""

import subprocess
import time
import unittest

from harness import TEST_APP, Session, event, wait_until

BACKGROUND = "0E0F16"
WEBGL = "339966"      # clearColor(0.2, 0.6, 0.4, 1)
CANVAS = "CC3366"
TRANSFORMED = "3366CC"
ANIMATED = ("FFCC00", "00CCFF")
BAND = "AA55FF"

# Everything but the band is fixed to the viewport, so scrolling moves only
# the band. Positions are CSS pixels at 100 % zoom.
PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>rendering</title>
    <style>
      html, body { margin: 0; background: #0e0f16; }
      .fixed { position: fixed; top: 20px; }
      #webgl { left: 20px; } #canvas { left: 200px; }
      #box { left: 380px; width: 100px; height: 100px; background: #3366cc;
             transform: translateX(120px) rotate(90deg); }
      #blink { position: fixed; left: 20px; top: 160px; width: 100px; height: 40px;
               animation: blink 1s steps(2, jump-none) infinite; }
      @keyframes blink { from { background: #ffcc00; } to { background: #00ccff; } }
      #band { position: absolute; left: 0; right: 0; top: 5000px; height: 200px; background: #aa55ff; }
    </style>
    <script src="/report.js"></script></head>
    <body>
      <canvas id="webgl" class="fixed" width="160" height="100"></canvas>
      <canvas id="canvas" class="fixed" width="160" height="100"></canvas>
      <div id="box" class="fixed"></div>
      <div id="blink"></div>
      <div id="band"></div>
      <script>
        const gl = document.getElementById('webgl').getContext('webgl', {preserveDrawingBuffer: true});
        let pixel = null;
        if (gl) {
          gl.clearColor(0.2, 0.6, 0.4, 1);
          gl.clear(gl.COLOR_BUFFER_BIT);
          const read = new Uint8Array(4);
          gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, read);
          pixel = Array.from(read);
        }
        const context = document.getElementById('canvas').getContext('2d');
        context.fillStyle = '#cc3366';
        context.fillRect(0, 0, 160, 100);
        zmReport('drawn', {webgl: !!gl, pixel: pixel});
      </script>
    </body></html>
    """


# A clip of one second of each colour, looped by the page: both on screen
# means frames are decoded and drawn as the video plays, not one still.
CLIP_COLOURS = ("33CC66", "CC3399")

VIDEO_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>video</title>
    <style>html, body { margin: 0; background: #0e0f16; }
      video { position: fixed; left: 20px; top: 20px; width: 320px; height: 240px; }</style>
    <script src="/report.js"></script></head>
    <body><video id="clip" muted loop playsinline></video><script>
      const video = document.getElementById('clip');
      video.addEventListener('playing', function () { zmReport('playing'); });
      video.addEventListener('error', function () { zmReport('video-error', {code: video.error.code}); });
      fetch('/clip.webm').then(function (response) { return response.arrayBuffer(); }).then(function (bytes) {
        video.src = URL.createObjectURL(new Blob([bytes], {type: 'video/webm'}));
        return video.play();
      }).catch(function (error) { zmReport('video-error', {message: String(error)}); });
    </script></body></html>
    """


def make_clip(path):
    caps = "video/x-raw,format=I420,width=160,height=120,framerate=25/1"
    pipeline = f"concat name=c ! vp8enc ! webmmux ! filesink location={path}"
    for colour in CLIP_COLOURS:
        pipeline += (f" videotestsrc num-buffers=25 pattern=solid-color foreground-color=0xff{colour}"
                     f" ! {caps} ! c.")
    subprocess.run(["gst-launch-1.0", "-q", *pipeline.split()], check=True, timeout=60)


def near(colour, expected, tolerance=3):
    return all(abs(int(colour[i:i + 2], 16) - int(expected[i:i + 2], 16)) <= tolerance for i in (0, 2, 4))


class RenderingTest(unittest.TestCase):
    def assertColours(self, s, geometry, expected, what):
        """Waits until every (x, y) -> colour of `expected` (client-area CSS pixels) is on screen."""
        def seen():
            shot = s.screenshot()
            found = {point: shot.pixel(geometry.x + point[0], geometry.y + point[1]) for point in expected}
            return found if all(near(found[p], expected[p]) for p in expected) else None
        try:
            wait_until(seen, 15, what)
        except AssertionError:
            shot = s.screenshot()
            found = {p: shot.pixel(geometry.x + p[0], geometry.y + p[1]) for p in expected}
            self.fail(f"{what}: expected {expected}, on screen {found}")

    def test_page_drawing_reaches_the_screen_on_the_software_path(self):
        with Session(pages={"dashboard.html": PAGE}) as s:
            # The test app's window, whose zoom keys zoom (main's do not).
            app, window, _ = s.start(binary=TEST_APP, env={
                "LIBGL_ALWAYS_SOFTWARE": "1", "G_MESSAGES_DEBUG": "zelvo-rendering",
                "ZELVO_TEST_APP_URL": f"{s.site_url}/dashboard", "ZELVO_TEST_APP_ZOOM_KEYS": "1"})
            drawn = s.wait_report(event("drawn"))["report"]
            self.assertTrue(drawn["webgl"], "the page got no WebGL context")
            self.assertEqual(drawn["pixel"], [51, 153, 102, 255], "WebGL's own read-back")
            log = app.stdout() + app.stderr()
            self.assertIn("without GL compositing", log)
            geometry = s.settled_geometry(window)

            self.assertColours(s, geometry, {
                (100, 70): WEBGL, (280, 70): CANVAS,
                (550, 70): TRANSFORMED,      # only where the transform puts the box
                (430, 70): BACKGROUND,       # where the box would be without it
                (370, 70): BACKGROUND,       # between the 2D canvas and the box
            }, "WebGL, the 2D canvas and the transformed box on screen")

            blink = (geometry.x + 70, geometry.y + 180)
            seen = set()
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and len(seen) < 2:
                colour = s.pixel(*blink)
                seen.update(name for name in ANIMATED if near(colour, name))
                time.sleep(0.1)
            self.assertEqual(seen, set(ANIMATED), "the animation shows both of its colours")

            bottom = geometry.height - 60
            self.assertColours(s, geometry, {(geometry.width // 2, bottom): BACKGROUND}, "no band before scrolling")
            s.click(geometry.x + geometry.width // 2, geometry.y + geometry.height // 2)
            s.key("End")
            self.assertColours(s, geometry, {(geometry.width // 2, bottom): BAND, (100, 70): WEBGL},
                               "the band at the end of the long page, the WebGL canvas still in place")

            s.key("ctrl+plus")
            self.assertColours(s, geometry, {(370, 70): CANVAS, (100, 70): WEBGL},
                               "the zoomed 2D canvas reaching further, WebGL still drawn")
            self.assertTrue(app.running())

    def test_video_plays_on_the_software_path(self):
        with Session(pages={"dashboard.html": VIDEO_PAGE}) as s:
            make_clip(s.pages_dir / "clip.webm")
            app, window, _ = s.start(env={"LIBGL_ALWAYS_SOFTWARE": "1", "G_MESSAGES_DEBUG": "zelvo-rendering"})
            s.wait_report(lambda line: (line.get("report") or {}).get("event") in ("playing", "video-error"))
            self.assertEqual([r for r in s.page_reports() if r.get("event") == "video-error"], [])
            self.assertIn("without GL compositing", app.stdout() + app.stderr())
            geometry = s.settled_geometry(window)
            centre = (geometry.x + 180, geometry.y + 140)
            seen = set()
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline and len(seen) < 2:
                colour = s.pixel(*centre)
                # The clip's colours pass through YUV and back.
                seen.update(name for name in CLIP_COLOURS if near(colour, name, tolerance=20))
                time.sleep(0.1)
            self.assertEqual(seen, set(CLIP_COLOURS), "both of the clip's colours on screen as it plays")
            self.assertTrue(app.running())


if __name__ == "__main__":
    unittest.main()
