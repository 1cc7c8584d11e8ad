// tagbox serve's pages in Debian's chromium: the box at a glance, a search,
// a result followed to its disk with the label's text on the page, the
// matches paged and sorted. A screenshot of each page goes into the folder
// given.
//
//   node browse_pages.mjs URL OUTPUT_FOLDER
import { withPage } from './browser_kit.mjs';

const [address, output] = process.argv.slice(2);
await withPage(output, async (page, expect, shot) => {
  await page.goto(address);
  expect((await page.textContent('body')).includes('3 disks in the box'), 'the home page counts the disks');
  await shot('home');

  await page.getByLabel('Find files').fill('F*.EXE');
  await page.getByRole('button', { name: 'Find' }).click();
  await page.waitForURL(/\?q=F/);
  expect((await page.textContent('body')).includes('Matches 1 to 50 shown; more follow.'), 'the first 50 matches');
  expect((await page.getByLabel('Find files').inputValue()) === 'F*.EXE', 'the pattern stays in the box');
  await shot('results');

  await page.getByRole('link', { name: 'Next' }).click();
  await page.waitForURL(/page=2/);
  expect((await page.textContent('body')).includes('60 files match; 51 to 60 shown.'), 'the second page');
  await shot('results-page-2');

  await page.getByRole('link', { name: 'Size' }).click();
  await page.waitForURL(/sort=size/);
  const first = await page.locator('table tr:nth-child(2) td:nth-child(2)').textContent();
  expect(first === 'F69.EXE', `sorted by size the smallest comes first, not ${first}`);
  await shot('results-by-size');

  await page.getByLabel('Find files').fill('dbase');
  await page.getByRole('button', { name: 'Find' }).click();
  await page.waitForURL(/q=dbase/);
  await page.getByRole('link', { name: '1. TOOLS' }).first().click();
  await page.waitForURL(/\/disk\/1$/);
  expect((await page.locator('h1').textContent()) === 'Disk 1: TOOLS', 'the disk page');
  expect(await page.evaluate(() => window.find('Jane Owner')), "the browser's search finds the label's text");
  const label = await page.locator('figure.label svg').boundingBox();
  expect(label !== null && label.width > 100, 'the label is drawn');
  await shot('disk');
});
