// A disk's label printed again from its page: the form's button on
// /disk/1 of a server started with a picture target, and the page that
// says where the label went. The test that runs this checks the file.
//
//   node reprint_label.mjs URL OUTPUT_FOLDER
import { withPage } from './browser_kit.mjs';

const [address, output] = process.argv.slice(2);
await withPage(output, async (page, expect, shot) => {
  await page.goto(`${address}disk/1`);
  const button = page.getByRole('button', { name: /^Print the label again on .*again\.pdf$/ });
  expect(await button.isVisible(), 'the disk page has the reprint button');
  await shot('disk-with-reprint');
  await button.click();
  await page.waitForURL(/\/disk\/1\/reprint$/);
  const notice = await page.getByRole('status').textContent();
  expect(notice.startsWith('The label went to ') && notice.endsWith('.pdf.'), `the page says where: ${notice}`);
  expect((await page.locator('h1').textContent()) === 'Disk 1: TOOLS', 'the disk page again');
  await shot('reprinted');
});
