// tagbox serve's boxes and copies in Debian's chromium: a box opened from
// the home page with its disks in slot order, then the copies' page from
// the navigation and the files that several disks hold from there. A
// screenshot of each page goes into the folder given.
//
//   node boxes_and_copies.mjs URL OUTPUT_FOLDER
import { withPage } from './browser_kit.mjs';

const [address, output] = process.argv.slice(2);
await withPage(output, async (page, expect, shot) => {
  await page.goto(address);
  await page.getByRole('link', { name: 'SHELF A' }).click();
  await page.waitForURL(/\/box\/SHELF%20A$/);
  expect((await page.locator('h1').textContent()) === 'Box SHELF A', 'the box page');
  const disks = await page.locator('table.box tr td:nth-child(2)').allTextContents();
  expect(disks.join('|') === '3. THIRD|1. FIRST', `the disks in slot order, not ${disks.join('|')}`);
  await shot('box');

  await page.getByRole('link', { name: 'Copies' }).click();
  await page.waitForURL(/\/dups$/);
  const group = await page.locator('table.copies tr:nth-child(2)').textContent();
  expect(group.includes('1. FIRST, 2. SECOND') && group.includes('the same image'), `the group of copies: ${group}`);
  await shot('dups');

  await page.getByRole('link', { name: 'The files that several disks hold' }).click();
  await page.waitForURL(/files=1/);
  expect((await page.textContent('body')).includes('Files 1 to 50, largest first.'), 'the first 50 shared files');
  await page.getByRole('link', { name: 'Next' }).click();
  await page.waitForURL(/page=2/);
  expect((await page.textContent('body')).includes('Files 51 to 60, largest first.'), 'the last 10 shared files');
  await shot('shared-files');
});
