// Headless Chromium for the browser tests (the playground's in web/test, the
// published page's in player/test): the browser installed on the machine
// (CHROMIUM names it, else the first of chromium and chromium-browser on the
// PATH), driven by puppeteer-core, which downloads nothing, with a profile
// of its own, removed at the end. Each test passes in the puppeteer-core its
// own folder's lock file installs, so that this file needs no package.
import { accessSync, constants, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";

// Far past any download's few milliseconds: only a hang waits this long.
const DOWNLOAD_HANG_MS = 60000;

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch {
        // not here
      }
    }
  }
  return null;
}

export async function launch(puppeteer) {
  const executablePath = findChromium();
  if (!executablePath) throw new Error("no chromium on the PATH; set CHROMIUM to the browser");
  const profile = mkdtempSync(join(tmpdir(), "morlix-chromium-"));
  const args = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox cannot start as root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath, args, headless: true, protocolTimeout: 60000 });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Lets the page download into `folder`, runs `start` (a click), and waits
// for Chromium's word that the download it began is complete: the path of
// the file written. `context` is the page's browser context when it is not
// the default one.
export async function download(page, folder, start, context = null) {
  const cdp = await page.createCDPSession();
  try {
    await cdp.send("Browser.setDownloadBehavior", {
      behavior: "allow", downloadPath: folder, eventsEnabled: true,
      ...(context ? { browserContextId: context.id } : {}),
    });
    let timer;
    const written = new Promise((resolve, reject) => {
      cdp.on("Browser.downloadProgress", (e) => {
        if (e.state === "completed") resolve(e.filePath);
        if (e.state === "canceled") reject(new Error("the download was canceled"));
      });
      timer = setTimeout(() => reject(new Error(`no download completed in ${DOWNLOAD_HANG_MS} ms`)), DOWNLOAD_HANG_MS);
    });
    await start();
    try {
      return await written;
    } finally {
      clearTimeout(timer);
    }
  } finally {
    await cdp.detach();
  }
}
