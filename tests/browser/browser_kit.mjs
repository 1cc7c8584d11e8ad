// What the browser steps share: Debian's chromium started headless (never
// a browser of the driver's own), a page with its time-outs, a screenshot
// of it into the output folder, and the problems found, told at the end.
import { chromium } from 'playwright-core';

export async function withPage(output, steps) {
  const problems = [];
  const expect = (holds, what) => {
    if (!holds) {
      problems.push(what);
    }
  };
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu'],
    timeout: 30000,
  });
  try {
    const page = await browser.newPage();
    page.setDefaultTimeout(10000);
    const shot = (name) => page.screenshot({ path: `${output}/${name}.png`, fullPage: true });
    await steps(page, expect, shot);
  } catch (error) {
    problems.push(`${error}`);
  } finally {
    await browser.close();
  }
  for (const problem of problems) {
    console.error(`browser: ${problem}`);
  }
  process.exit(problems.length === 0 ? 0 : 1);
}
